/*
 * Checks how 32-byte training records are decoded, validated and loaded. Hand-made boards go
 * through makeRecord, then isValid, and the sound ones through decode, which must turn features,
 * score and result to the side to move. The loading test writes records to temporary files and
 * reads them back with loadRecords.
 */
#include "train/record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "train/synthetic.h"

namespace kestrun::train {
namespace {

using testing::makeRecord;

// White king e1, black king e8, a white pawn e2, a black knight b8.
std::array<int, 64> smallBoard() {
  std::array<int, 64> board;
  board.fill(-1);
  board[4] = 5;
  board[60] = 11;
  board[12] = 0;
  board[57] = 7;
  return board;
}

TEST(TrainingRecord, DecodesFeaturesFromTheSideToMovesView) {
  struct Case {
    int sideToMove, score, result;
    std::set<int> us, them;
    float stmScore, stmResult;
  };
  // White's view: own pieces 0..383 on their squares; Black's: mirrored.
  const std::set<int> white = {5 * 64 + 4, 0 * 64 + 12, 384 + 5 * 64 + 60, 384 + 1 * 64 + 57};
  // Black's view flips the rank, square ^ 56, and swaps the halves. The pawn on e2 goes from 12 to
  // 52 in the opponent's half, 384 + 52 = 436; the knight on b8 goes from 57 to 1, 64 + 1 = 65.
  const std::set<int> black = {384 + 5 * 64 + 60, 384 + 0 * 64 + 52, 5 * 64 + 4, 1 * 64 + 1};
  // Score and result are stored from White's side, with 2 a white win. With Black to move, 120
  // becomes -120 and result 2 becomes 0.0.
  const Case cases[] = {
      {0, 120, 2, white, black, 120.0f, 1.0f},
      {1, 120, 2, black, white, -120.0f, 0.0f},
      {1, -35, 0, black, white, 35.0f, 1.0f},
      {0, 0, 1, white, black, 0.0f, 0.5f},
  };
  for (const auto& c : cases) {
    const TrainingRecord r = makeRecord(smallBoard(), c.sideToMove, c.score, c.result);
    ASSERT_TRUE(isValid(r));
    const Sample s = decode(r, plainShape(16));
    ASSERT_EQ(s.count, 4);
    // Compared as sets, since the order of the features does not matter; only the first count
    // entries are filled.
    EXPECT_EQ(std::set<int>(s.us.begin(), s.us.begin() + 4), c.us) << c.sideToMove;
    EXPECT_EQ(std::set<int>(s.them.begin(), s.them.begin() + 4), c.them) << c.sideToMove;
    EXPECT_EQ(s.score, c.stmScore);
    EXPECT_EQ(s.result, c.stmResult);
  }
}

TEST(TrainingRecord, RejectsRecordsThatAreNoPosition) {
  auto withCode = [](int square, int code) {
    auto board = smallBoard();
    board[square] = code;
    return makeRecord(board, 0, 0, 1);
  };
  TrainingRecord tooMany = makeRecord(smallBoard(), 0, 0, 1);
  // Sets the lowest 33 bits, one piece over the limit of 32. The shift needs a 64-bit operand.
  tooMany.occupied = (uint64_t(1) << 33) - 1;
  TrainingRecord badCode = withCode(20, 0);
  // Pieces are packed two to a byte in square order, so the third is the low half of byte 1. The
  // mask keeps the fourth, the knight on b8.
  badCode.pieces[1] = uint8_t((badCode.pieces[1] & 0xF0) | 12);  // the third piece, on e3
  TrainingRecord badResult = makeRecord(smallBoard(), 0, 0, 1);
  badResult.result = 3;
  const struct {
    const char* what;
    TrainingRecord record;
    bool valid;
  } cases[] = {
      {"four pieces", makeRecord(smallBoard(), 0, 0, 1), true},
      {"no white king", withCode(4, 4), false},
      {"two black kings", withCode(20, 11), false},
      {"code 12", badCode, false},
      {"result 3", badResult, false},
      {"33 pieces", tooMany, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValid(c.record), c.valid) << c.what;
}

TEST(TrainingRecord, LoadsWholeFilesAndDropsInvalidRecords) {
  const auto dir = std::filesystem::temp_directory_path();
  const std::string good = (dir / "kestrun_train_records.bin").string();
  const std::string ragged = (dir / "kestrun_train_ragged.bin").string();
  std::vector<TrainingRecord> written = testing::syntheticRecords(5, 3);
  // The bad record sits in the middle, so the test also sees whether the later ones close up in
  // order.
  written[2].result = 7;
  {
    // The inner scope closes both streams, which flushes them before the files are loaded.
    std::ofstream out(good, std::ios::binary);
    out.write(reinterpret_cast<const char*>(written.data()), 5 * sizeof(TrainingRecord));
    std::ofstream cut(ragged, std::ios::binary);
    cut.write(reinterpret_cast<const char*>(written.data()), 2 * sizeof(TrainingRecord) - 1);
  }
  std::vector<TrainingRecord> records;
  std::string error;
  // Returns the number of records dropped, or -1 when the file is refused.
  EXPECT_EQ(loadRecords(good, records, error), 1);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2].occupied, written[3].occupied);
  EXPECT_EQ(records[2].score, written[3].score);

  EXPECT_EQ(loadRecords(ragged, records, error), -1);
  EXPECT_NE(error.find("multiple of 32"), std::string::npos);
  EXPECT_EQ(loadRecords((dir / "kestrun_train_missing.bin").string(), records, error), -1);
  // A failed load leaves the records of the earlier one in place.
  EXPECT_EQ(records.size(), 4u);
  std::remove(good.c_str());
  std::remove(ragged.c_str());
}

}  // namespace
}  // namespace kestrun::train
