// Perft counts against published numbers, standard chess and Chess960, through
// the engine's own counting.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/perft.h"
#include "test_tables.h"

namespace {

// Replays suites of positions with known leaf counts: each count is recomputed with perftCount and
// must match exactly, so a missing, extra or illegal move in the tree shows up as a wrong number.
// The suites go through one runner, which loads a file, sets up each position and climbs the
// depths until a count passes the node limit. That limit is what separates the quick tests from
// the deep ones. The board tables must be built before the first position is set.
struct PerftCase {
  std::string fen;
  std::vector<std::pair<int, uint64_t>> counts;  // (depth, leaf count)
};

std::vector<PerftCase> loadSuite(const std::string& name) {
  std::ifstream in(std::string(KESTRUN_TEST_DATA) + "/" + name);
  std::vector<PerftCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    size_t semi = line.find(';');
    // A line without a semicolon carries no counts and is skipped. A file that cannot be opened
    // gives an empty list.
    if (semi == std::string::npos) continue;
    PerftCase c;
    c.fen = line.substr(0, semi);
    // The cut keeps the semicolon, so tags read as ";D3": 'D' is at index 1 and the depth starts
    // at index 2. ";D1 20 ;D2 400" gives (1, 20) and (2, 400).
    std::istringstream rest(line.substr(semi));
    std::string tag;
    uint64_t n;
    while (rest >> tag >> n)
      if (tag.size() > 2 && tag[1] == 'D') c.counts.emplace_back(std::stoi(tag.substr(2)), n);
    cases.push_back(c);
  }
  return cases;
}

void runSuite(const std::string& file, bool chess960, uint64_t maxNodes) {
  initBoardTables();
  auto cases = loadSuite(file);
  // Stops a missing or cut-down file from passing with little or nothing checked.
  ASSERT_GT(cases.size(), 100u) << file;
  int checked = 0;
  for (const PerftCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, chess960)) << c.fen;
    for (auto [depth, count] : c.counts) {
      // Leaves the position at the first count over the limit, deeper entries included. From the
      // usual starting position 60000 admits depth 3 (8902) but not depth 4 (197281).
      if (count > maxNodes) break;
      ASSERT_EQ(perftCount(pos, OnePly * depth), count) << c.fen << " depth " << depth;
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace

TEST(Perft, StandardSuiteShallow) { runSuite("standard.epd", false, 60000); }
TEST(Perft, Chess960SuiteShallow) { runSuite("chess960.epd", true, 30000); }

TEST(Perft, DeepStandardSuite) { runSuite("standard.epd", false, 5000000); }
TEST(Perft, DeepChess960Suite) { runSuite("chess960.epd", true, 2000000); }

TEST(Perft, DeepHeadlinePositions) {
  initBoardTables();
  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  EXPECT_EQ(perftCount(pos, OnePly * 6), 119060324u);
  ASSERT_TRUE(pos.setFromFen(
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", false));
  EXPECT_EQ(perftCount(pos, OnePly * 5), 193690690u);
}

TEST(Perft, RandomGamePositionsShallow) { runSuite("random1000.epd", false, 20000); }
TEST(Perft, DeepRandomGamePositions) { runSuite("random1000.epd", false, 1000000); }
