// Helpers shared by the book tests: board start-up, positions reached by
// moves, and small book files written on the spot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "movegen/notation.h"
#include "test_tables.h"

namespace booktest {

inline const std::string StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

inline std::string dataPath(const std::string& name) {
  return std::string(KESTRUN_TEST_DATA) + "/book/" + name;
}

// A position set up from FEN, then the UCI moves played on it.
struct PlayedPosition {
  explicit PlayedPosition(const std::string& moves, const std::string& fen = StartFen) {
    initProgramTables();
    EXPECT_TRUE(pos.setFromFen(fen, false)) << fen;
    std::istringstream in(moves);
    std::string text;
    int ply = 0;
    while (in >> text) {
      Move m = moveFromUci(pos, text);
      EXPECT_NE(m, NoMove) << "not legal: " << text << " in " << moves;
      if (m == NoMove || ply == MaxPlayed) return;
      pos.doMove(m, states[ply++]);
    }
  }
  static constexpr int MaxPlayed = 32;
  Position pos;
  PositionState states[MaxPlayed];
};

struct RawEntry {
  uint64_t key;
  uint16_t move;
  uint16_t weight;
};

// A Polyglot move word: squares as a1 = 0 .. h8 = 63, promotion 1 knight .. 4 queen.
constexpr uint16_t polyglotMove(Square from, Square to, int promotion = 0) {
  return static_cast<uint16_t>(promotion << 12 | from << 6 | to);
}

// A fresh directory for one test's files, removed afterwards.
class TempDir {
 public:
  TempDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("kestrun-book-") + info->test_suite_name() + "-" + info->name();
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Writes the records in the given order (big-endian, learn = 0), then any
// extra bytes.
inline void writeBook(const std::string& path, const std::vector<RawEntry>& entries,
                      const std::string& trailing = "") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const RawEntry& e : entries) {
    unsigned char bytes[16] = {};
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(e.key >> (56 - 8 * i));
    bytes[8] = static_cast<unsigned char>(e.move >> 8);
    bytes[9] = static_cast<unsigned char>(e.move);
    bytes[10] = static_cast<unsigned char>(e.weight >> 8);
    bytes[11] = static_cast<unsigned char>(e.weight);
    out.write(reinterpret_cast<const char*>(bytes), 16);
  }
  out << trailing;
}

}  // namespace booktest
