// The training record: the byte layout the trainer reads, and positions
// that come back from their records as they went in.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "datagen/training_record.h"
#include "test_tables.h"

namespace {

TrainingRecord recordOf(const std::string& fen, bool chess960, int fullmove, int score, RecordResult result) {
  Position pos;
  EXPECT_TRUE(pos.setFromFen(fen, chess960)) << fen;
  return makeRecord(pos, fullmove, score, result);
}

}  // namespace

TEST(TrainingRecord, TheStartPositionHasTheFixedLayout) {
  initBoardTables();
  TrainingRecord r = recordOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 1, -123, WhiteWon);
  uint8_t bytes[RecordBytes];
  packRecord(r, bytes);
  const uint8_t expected[RecordBytes] = {
      0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,  // occupied
      0x13, 0x42, 0x25, 0x31, 0x00, 0x00, 0x00, 0x00,  // RN BQ KB NR, white pawns
      0x66, 0x66, 0x66, 0x66, 0x79, 0xA8, 0x8B, 0x97,  // black pawns, rn bq kb nr
      0x85, 0xFF,                                      // score -123
      0x02,                                            // White won
      0x1E,                                            // White to move, KQkq
      0x40, 0x00, 0x01, 0x00};                         // no en passant, clocks
  for (int i = 0; i < RecordBytes; ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
  EXPECT_EQ(unpackRecord(bytes), r);
}

TEST(TrainingRecord, PositionsComeBackAsTheyWentIn) {
  initBoardTables();
  struct Case {
    const char* fen;
    bool chess960;
    int score;
    const char* back;  // the FEN read back, when it is not `fen`
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 20, nullptr},
      // En passant, and one side's rights gone.
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w kq f6 0 3", false, 35, nullptr},
      {"r3k2r/8/8/8/3pP3/8/8/R3K2R b Qk e3 0 40", false, -250, nullptr},
      // Chess960: the king and rooks off the usual squares.
      {"bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true, -15, nullptr},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 b GBgb - 7 12", true, 0, nullptr},
      // High clocks; the fifty-move counter is clamped to a byte.
      {"8/8/3k4/8/8/4K3/8/7R b - - 99 300", false, 900, nullptr},
      {"8/8/3k4/8/8/4K3/8/7R w - - 300 9999", false, 900, "8/8/3k4/8/8/4K3/8/7R w - - 255 9999"},
      // Promotions to come, and scores at the ends of the range.
      {"8/1P4k1/8/8/8/8/6Kp/8 w - - 0 60", false, 32767, nullptr},
      {"3r4/2P3k1/8/8/8/8/1p4K1/2N5 b - - 1 61", false, -40000, nullptr},
      // Every piece on the board and a full pieces array.
      {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", false, 30, nullptr},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, c.chess960)) << c.fen;
    int fullmove = std::stoi(std::string(c.fen).substr(std::string(c.fen).rfind(' ') + 1));
    TrainingRecord r = makeRecord(pos, fullmove, c.score, Drawn);
    uint8_t bytes[RecordBytes];
    packRecord(r, bytes);
    TrainingRecord back = unpackRecord(bytes);
    EXPECT_EQ(back, r) << c.fen;
    EXPECT_EQ(back.score, std::clamp(c.score, -32767, 32767)) << c.fen;
    bool chess960 = !c.chess960;
    EXPECT_EQ(recordFen(back, &chess960), c.back ? c.back : c.fen);
    EXPECT_EQ(chess960, c.chess960) << c.fen;
    Position read;
    std::string problem;
    ASSERT_TRUE(recordPosition(back, read, &problem)) << c.fen << ": " << problem;
    EXPECT_EQ(read.toFen(), pos.toFen());
    EXPECT_EQ(read.key(), pos.key()) << c.fen;
    EXPECT_EQ(read.rule50(), std::min(pos.rule50(), 255)) << c.fen;
  }
}

TEST(TrainingRecord, BadRecordsAndFilesAreRefused) {
  initBoardTables();
  TrainingRecord r = recordOf("8/8/3k4/8/8/4K3/8/7R w - - 0 1", false, 1, 0, Drawn);
  TrainingRecord badCode = r;
  badCode.pieces[0] |= 0x0C;  // the first piece's code becomes 12 or more
  Position pos;
  EXPECT_EQ(recordFen(badCode), "");
  EXPECT_FALSE(recordPosition(badCode, pos));
  TrainingRecord noKing = r;
  noKing.occupied &= noKing.occupied - 1;  // h1 empties, the codes shift: no Black king
  EXPECT_FALSE(recordPosition(noKing, pos));

  std::string path = (std::filesystem::temp_directory_path() / "kestrun_record_test.bin").string();
  std::filesystem::remove(path);
  RecordWriter writer;
  ASSERT_TRUE(writer.open(path));
  ASSERT_TRUE(writer.write({r, r}));
  ASSERT_TRUE(writer.write({r}));  // appends
  writer.close();
  std::vector<TrainingRecord> records;
  ASSERT_TRUE(readRecordFile(path, records));
  EXPECT_EQ(records.size(), 3u);
  std::FILE* f = std::fopen(path.c_str(), "ab");
  std::fputc(0, f);
  std::fclose(f);
  EXPECT_FALSE(readRecordFile(path, records));
  std::filesystem::remove(path);
}
