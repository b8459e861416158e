// The inputs and buckets the trainer gives a record under each preset
// shape: the symmetries the net relies on, and the presets' coverage.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>

#include "train/record.h"
#include "train/synthetic.h"

namespace kestrun::train {
namespace {

namespace format = nnue::format;

std::vector<format::Shape> presets() {
  std::vector<format::Shape> shapes;
  for (int kb : {1, 4, 8, 16})
    for (int ob : {1, 8}) {
      format::Shape s;
      EXPECT_TRUE(makeShape(kb, ob, 16, s));
      shapes.push_back(s);
    }
  return shapes;
}

// board[s] as testing::makeRecord takes it, read back from a record.
std::array<int, 64> boardOf(const TrainingRecord& r) {
  std::array<int, 64> board;
  board.fill(-1);
  uint64_t bits = r.occupied;
  for (int i = 0; bits; ++i, bits &= bits - 1) board[std::countr_zero(bits)] = pieceCode(r, i);
  return board;
}

TrainingRecord transformed(const TrainingRecord& r, bool colours, bool files) {
  std::array<int, 64> board;
  board.fill(-1);
  const auto from = boardOf(r);
  for (int s = 0; s < 64; ++s) {
    if (from[s] < 0) continue;
    const int to = s ^ (colours ? 56 : 0) ^ (files ? 7 : 0);
    board[to] = colours ? (from[s] + 6) % 12 : from[s];
  }
  const int stm = (r.flags & 1) ^ (colours ? 1 : 0);
  return testing::makeRecord(board, stm, colours ? -r.score : r.score,
                             colours ? 2 - r.result : r.result);
}

std::multiset<int> inputs(const std::array<uint16_t, MaxPieces>& v, int count) {
  return {v.begin(), v.begin() + count};
}

void expectSameSample(const Sample& a, const Sample& b, const char* what) {
  ASSERT_EQ(a.count, b.count) << what;
  EXPECT_EQ(inputs(a.us, a.count), inputs(b.us, b.count)) << what;
  EXPECT_EQ(inputs(a.them, a.count), inputs(b.them, b.count)) << what;
  EXPECT_EQ(a.bucket, b.bucket) << what;
  EXPECT_EQ(a.score, b.score) << what;
  EXPECT_EQ(a.result, b.result) << what;
}

// The side to move sees the board from its own side: a position and its
// colour mirror (the other side to move, the score and the result
// reversed) are the same sample under every shape.
TEST(Features, AColourMirroredPositionIsTheSameSample) {
  for (const format::Shape& shape : presets())
    for (const TrainingRecord& r : testing::syntheticRecords(300, 31)) {
      const TrainingRecord m = transformed(r, true, false);
      ASSERT_TRUE(isValid(m));
      expectSameSample(decode(r, shape), decode(m, shape), "colour mirror");
    }
}

// With mirroring, a board and its mirror across the d/e line (castling
// rights gone, as the synthetic records have none) are the same inputs.
// Without it they differ.
TEST(Features, AFileMirroredPositionHasTheSameInputsUnderMirroring) {
  for (const format::Shape& shape : presets()) {
    int differ = 0;
    for (const TrainingRecord& r : testing::syntheticRecords(300, 32)) {
      const TrainingRecord m = transformed(r, false, true);
      const Sample a = decode(r, shape), b = decode(m, shape);
      if (shape.mirror) {
        expectSameSample(a, b, "file mirror");
      } else {
        differ += inputs(a.us, a.count) != inputs(b.us, b.count);
      }
    }
    if (!shape.mirror) {
      EXPECT_GT(differ, 250);
    }
  }
}

TEST(Features, PresetsUseEveryBucketAndStayInRange) {
  for (const format::Shape& shape : presets()) {
    std::set<int> used;
    for (int sq = 0; sq < 64; ++sq) {
      used.insert(shape.kingBucket[sq]);
      // Both halves of the table agree, whichever the reader consults.
      EXPECT_EQ(shape.kingBucket[sq], shape.kingBucket[sq ^ 7]) << sq;
    }
    EXPECT_EQ(int(used.size()), shape.kingBuckets);
    EXPECT_EQ(*used.rbegin(), shape.kingBuckets - 1);
    EXPECT_EQ(shape.mirror, shape.kingBuckets > 1);

    std::set<int> outputs;
    for (const TrainingRecord& r : testing::syntheticRecords(400, 33)) {
      const Sample s = decode(r, shape);
      outputs.insert(s.bucket);
      for (int n = 0; n < s.count; ++n) {
        EXPECT_LT(s.us[n], shape.kingBuckets * format::InputsPerBucket);
        EXPECT_LT(s.them[n], shape.kingBuckets * format::InputsPerBucket);
      }
      // One bucket per perspective: all of a perspective's inputs share it.
      for (const auto* v : {&s.us, &s.them})
        for (int n = 1; n < s.count; ++n)
          EXPECT_EQ((*v)[n] / format::InputsPerBucket, (*v)[0] / format::InputsPerBucket);
    }
    // Piece counts 2 to 32 reach every output bucket, the fewest in 0.
    EXPECT_EQ(int(outputs.size()), shape.outputBuckets);
    EXPECT_EQ(format::outputBucket(shape, 2), 0);
    EXPECT_EQ(format::outputBucket(shape, 32), shape.outputBuckets - 1);
  }
}

TEST(Features, OnlyThePresetsMakeAShape) {
  format::Shape s;
  for (int kb : {0, 2, 3, 5, 32}) EXPECT_FALSE(makeShape(kb, 1, 16, s)) << kb;
  for (int ob : {0, 2, 4, 16}) EXPECT_FALSE(makeShape(1, ob, 16, s)) << ob;
  // The 8-bucket layout as the help text gives it, from the own side.
  ASSERT_TRUE(makeShape(8, 8, 16, s));
  const int b1 = s.kingBucket[1], g1 = s.kingBucket[6];
  EXPECT_EQ(b1, g1);
  EXPECT_NE(s.kingBucket[0], b1);
  EXPECT_EQ(s.kingBucket[8], s.kingBucket[9]);    // a2, b2
  EXPECT_NE(s.kingBucket[9], s.kingBucket[10]);   // b2, c2
  EXPECT_EQ(s.kingBucket[16], s.kingBucket[27]);  // a3, d4
  EXPECT_EQ(s.kingBucket[32], s.kingBucket[59]);  // a5, d8
}

}  // namespace
}  // namespace kestrun::train
