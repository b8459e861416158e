/*
 * Pins the trainer's net file from three sides: a net that is written reads back the same, a file
 * with one thing wrong is refused for the expected reason, and the integer evaluation gives values
 * worked out by hand. The first two tests start from small random nets, quantised, and pass them
 * through writeNet and readNet on disk or through serialise and parse in memory. The third fills a
 * QuantisedNet by hand and evaluates a record decoded for that net's shape.
 */
#include "train/net_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "train/synthetic.h"

namespace kestrun::train {
namespace {

namespace format = nnue::format;

// A shape that makeShape refuses is reported, but the test runs on: ASSERT cannot be used in a
// function that returns a value.
format::Shape shapeOf(int kingBuckets, int outputBuckets, int hidden) {
  format::Shape shape;
  EXPECT_TRUE(makeShape(kingBuckets, outputBuckets, hidden, shape));
  return shape;
}

QuantisedNet randomNet(const format::Shape& shape, uint64_t seed) {
  Network net(shape);
  net.randomise(seed);
  // Each output bucket gets its own bias, so buckets stored in the wrong order would show. The
  // last is -0.2 with one bucket and -0.2 + 7 * 0.05 = 0.15 with eight, both well away from zero.
  for (int b = 0; b < shape.outputBuckets; ++b)
    net.params[net.layout.outputBias(b)] = -0.2f + 0.05f * float(b);
  return quantise(net, 400);
}

// EXPECT throughout, so a mismatch in one field does not hide those in the fields after it.
void expectSame(const QuantisedNet& a, const QuantisedNet& b) {
  EXPECT_EQ(a.shape.kingBuckets, b.shape.kingBuckets);
  EXPECT_EQ(a.shape.mirror, b.shape.mirror);
  EXPECT_TRUE(std::equal(std::begin(a.shape.kingBucket), std::end(a.shape.kingBucket),
                         std::begin(b.shape.kingBucket)));
  EXPECT_EQ(a.shape.hidden, b.shape.hidden);
  EXPECT_EQ(a.shape.outputBuckets, b.shape.outputBuckets);
  EXPECT_EQ(a.scale, b.scale);
  EXPECT_EQ(a.featureWeights, b.featureWeights);
  EXPECT_EQ(a.featureBias, b.featureBias);
  EXPECT_EQ(a.outputWeights, b.outputWeights);
  EXPECT_EQ(a.outputBias, b.outputBias);
}

TEST(NetFile, RoundTripsEveryShapeThroughAFile) {
  const struct {
    int kingBuckets, outputBuckets, hidden;
    uint32_t version;
  } cases[] = {{1, 1, 32, 1}, {1, 1, 32, 2}, {8, 8, 32, 2}, {16, 1, 16, 2}, {4, 8, 48, 2}};
  const std::string path =
      (std::filesystem::temp_directory_path() / "kestrun_train_roundtrip.nnue").string();
  // The cases share one path, so each write has to replace the file before it; a tail left over
  // from a larger net would fail the size check.
  for (const auto& c : cases) {
    const format::Shape shape = shapeOf(c.kingBuckets, c.outputBuckets, c.hidden);
    const QuantisedNet net = randomNet(shape, 4);
    std::string error;
    ASSERT_TRUE(writeNet(path, net, error, c.version)) << error;
    EXPECT_EQ(std::filesystem::file_size(path), format::fileBytes(shape, c.version));
    std::ifstream in(path, std::ios::binary);
    // The version starts at byte 8, low byte first, so that one byte tells 1 from 2.
    char header[12];
    in.read(header, 12);
    EXPECT_EQ(uint8_t(header[8]), c.version);
    const auto back = readNet(path, error);
    ASSERT_TRUE(back) << error;
    expectSame(*back, net);
    // Guards the comparison itself: a bias of zero could match even if the field had been lost on
    // the way.
    EXPECT_NE(net.outputBias.back(), 0);
  }
  std::remove(path.c_str());
  // Version 1 has no room for buckets: such a net is written as version 2.
  const auto bucketed = serialise(randomNet(shapeOf(8, 1, 16), 3), format::Version1);
  EXPECT_EQ(bucketed[8], format::Version2);
}

TEST(NetFile, RefusesDamagedFiles) {
  // The bytes come in by value here and in the helpers below, so v1 and v2 stay intact for the
  // next case. The value is laid out low byte first whatever the host's order: 769 becomes 01 03
  // 00 00.
  auto put32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    const uint8_t little[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                               uint8_t(value >> 24)};
    std::copy(little, little + 4, bytes.begin() + std::ptrdiff_t(at));
    return bytes;
  };
  const std::vector<uint8_t> v1 = serialise(randomNet(shapeOf(1, 1, 16), 5), format::Version1);
  const std::vector<uint8_t> v2 = serialise(randomNet(shapeOf(4, 8, 16), 5));
  std::string error;
  // Both files must parse before they are damaged, or a refusal below would not be due to the one
  // change made.
  ASSERT_TRUE(parse(v1, error));
  ASSERT_TRUE(parse(v2, error));
  auto flipped = [](std::vector<uint8_t> bytes, size_t at) {
    // Flipping a bit is sure to change the byte; storing a fixed value might not.
    bytes[at] ^= 0x10;
    return bytes;
  };
  auto resized = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
  };
  auto bucketAt = [](std::vector<uint8_t> bytes, int square, uint8_t bucket) {
    // The king bucket of each square is one byte, from byte 24 of the version 2 header on. With 4
    // buckets the entries run from 0 to 3, so 4 is the first beyond the count.
    bytes[24 + square] = bucket;
    return bytes;
  };
  // The reason is a part of the expected message and ties a case to the check that must catch it.
  // A count that is allowed in itself but does not fit the file, such as 32 hidden units in a file
  // of 16, has to be reported as a wrong size.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"v1: a weight changed", flipped(v1, 100), "checksum"},
      {"v1: the checksum changed", flipped(v1, v1.size() - 1), "checksum"},
      {"v1: one byte short", resized(v1, v1.size() - 1), "size"},
      {"v1: header only", resized(v1, 32), "size"},
      {"shorter than a header", resized(v1, 20), "header"},
      {"magic", flipped(v1, 0), "KSTRNNUE"},
      {"version 3", put32(v1, 8, 3), "version"},
      {"v1: qa 256", put32(v1, 20, 256), "quantisation"},
      {"v1: hidden 24", put32(v1, 16, 24), "multiple of 16"},
      {"v1: hidden 4096", put32(v1, 16, 4096), "multiple of 16"},
      {"v1: hidden 32 in a file of 16", put32(v1, 16, 32), "size"},
      {"v2: a weight changed", flipped(v2, 200), "checksum"},
      {"v2: one byte long", resized(v2, v2.size() + 1), "size"},
      {"v2: cut in the header", resized(v2, 100), "header"},
      {"v2: inputs 769", put32(v2, 12, 769), "inputs"},
      {"v2: no king bucket", put32(v2, 16, 0), "king buckets"},
      {"v2: 33 king buckets", put32(v2, 16, 33), "king buckets"},
      {"v2: 8 king buckets in a file of 4", put32(v2, 16, 8), "size"},
      {"v2: an unknown flag", put32(v2, 20, 3), "king buckets"},
      {"v2: a square's bucket beyond the count", bucketAt(v2, 0, 4), "king buckets"},
      {"v2: hidden 24", put32(v2, 88, 24), "multiple of 16"},
      {"v2: no output bucket", put32(v2, 92, 0), "output buckets"},
      {"v2: 9 output buckets", put32(v2, 92, 9), "output buckets"},
      {"v2: 1 output bucket in a file of 8", put32(v2, 92, 1), "size"},
      {"v2: activation 2", put32(v2, 96, 2), "activation"},
      {"v2: qb 128", put32(v2, 104, 128), "quantisation"},
      {"v2: scale 0", put32(v2, 108, 0), "scale"},
  };
  for (const auto& c : cases) {
    // Without this, a message left by the previous case could satisfy the search for the reason.
    error.clear();
    EXPECT_FALSE(parse(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// One unit carries the whole value, so each case pins a step of the
// integer formula: the clamp, the two perspectives' output weights, the
// division by qa truncating toward zero, the output bias and the scale.
TEST(NetFile, EvaluatesExactlyAsTheFormatDefines) {
  // A white pawn on e2 and the kings; the first unit sees only the pawn,
  // and only from White's side.
  std::array<int, 64> board;
  // Squares count from a1 = 0, so e1 is 4, e2 is 12 and e8 is 60. Code 0 is a white pawn, 5 and 11
  // are the kings, and -1 is an empty square.
  board.fill(-1);
  board[4] = 5;
  board[60] = 11;
  board[12] = 0;
  struct Case {
    int pawnWeight, bias, usWeight, themWeight, outputBias, sideToMove, expected;
  };
  // The first case in full: the unit holds 255, 255^2 * 64 / 255 = 16320, and 16320 * 400 / 16320
  // = 400.
  const Case cases[] = {
      {255, 0, 64, 0, 0, 0, 400},           // a fully active unit, weight 1.0
      {300, 0, 64, 0, 0, 0, 400},           // clamped at qa
      {255, 0, 0, 64, 0, 0, 0},             // White's unit is "us" for White
      {255, 0, 0, 64, 0, 1, 400},           // and "them" for Black
      {0, -5, 64, 64, 0, 0, 0},             // negative accumulators give nothing
      {0, 0, 0, 0, 16320, 0, 400},          // the bias is in units of qa * qb
      {100, 0, -1, 0, 0, 0, 0},             // -10000 / 255 = -39, then -15600 / 16320 = 0
      {100, 0, -1, 0, -16281, 0, -400},     // (-39 - 16281) * 400 / 16320
      {128, 0, 64, 0, 0, 0, 100},           // 128^2 * 64 / 255 = 4111, * 400 / 16320 = 100
  };
  for (const auto& c : cases) {
    QuantisedNet net;
    net.shape = plainShape(16);
    net.featureWeights.assign(768 * 16, 0);
    net.featureBias.assign(16, 0);
    net.outputWeights.assign(32, 0);
    // Weights lie in rows of 16, one row a feature, so this is unit 0 of the e2 pawn as White sees
    // it. Black sees the same pawn as another feature, whose row stays zero.
    net.featureWeights[size_t(format::featureIndex(net.shape, 0, 4, 0, 0, 12)) * 16] =
        int16_t(c.pawnWeight);
    net.featureBias[0] = int16_t(c.bias);
    net.outputWeights[0] = int16_t(c.usWeight);
    // The first 16 output weights belong to the side to move and the next 16 to its opponent, so
    // index 16 is the opponent's unit 0.
    net.outputWeights[16] = int16_t(c.themWeight);
    net.outputBias = {c.outputBias};
    const Sample s = decode(testing::makeRecord(board, c.sideToMove, 0, 1), net.shape);
    EXPECT_EQ(evaluate(net, s), c.expected)
        << c.pawnWeight << " " << c.bias << " " << c.usWeight << " " << c.themWeight << " "
        << c.outputBias << " " << c.sideToMove;
  }
}

}  // namespace
}  // namespace kestrun::train
