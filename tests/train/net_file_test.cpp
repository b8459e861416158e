/*
 * Holds the quantised net's file format and its integer evaluation to fixed expectations. A small
 * random net is written and read back field by field, then a good image is damaged in one way at a
 * time and must be refused for the matching reason. The evaluation test builds 16-unit nets by
 * hand with at most one unit at work, so the expected centipawns can be worked out on paper. The
 * tests share no state and can run in any order.
 */
#include "train/net_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "train/synthetic.h"

namespace kestrun::train {
namespace {

QuantisedNet randomNet(int hidden, uint64_t seed) {
  Network net(hidden);
  net.randomise(seed);
  // A bias well away from zero, so that the round trip can tell a stored bias from a field left at
  // zero.
  net.params[net.layout.outputBias()] = -0.2f;
  return quantise(net, 400);
}

TEST(NetFile, ChecksumIsZlibs) {
  const std::string check = "123456789";
  EXPECT_EQ(crc32(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  // Empty input must give 0 without reading through the null pointer.
  EXPECT_EQ(crc32(nullptr, 0), 0u);
}

TEST(NetFile, RoundTripsThroughAFile) {
  const QuantisedNet net = randomNet(32, 4);
  const std::string path =
      (std::filesystem::temp_directory_path() / "kestrun_train_roundtrip.nnue").string();
  std::string error;
  ASSERT_TRUE(writeNet(path, net, error)) << error;
  EXPECT_EQ(std::filesystem::file_size(path), netFileBytes(32));
  // Header, two-byte feature weights, feature biases and output weights (two sets of 256), then
  // the output bias and the checksum: 394792 bytes in all.
  EXPECT_EQ(netFileBytes(256), 32u + 2 * 768 * 256 + 2 * 256 + 4 * 256 + 8);
  const auto back = readNet(path, error);
  // Removed before the ASSERT below, which would leave the test early and the file behind.
  std::remove(path.c_str());
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->hidden, 32);
  EXPECT_EQ(back->scale, net.scale);
  EXPECT_EQ(back->featureWeights, net.featureWeights);
  EXPECT_EQ(back->featureBias, net.featureBias);
  EXPECT_EQ(back->outputWeights, net.outputWeights);
  EXPECT_EQ(back->outputBias, net.outputBias);
  EXPECT_NE(net.outputBias, 0);
}

TEST(NetFile, RefusesDamagedFiles) {
  const std::vector<uint8_t> good = serialise(randomNet(16, 5));
  std::string error;
  ASSERT_TRUE(parse(good, error));
  // Takes the bytes by value, so good stays intact. The checksum is left stale on purpose: the
  // cases that use this expect a header reason, not the checksum's.
  auto put32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
    const uint8_t little[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                               uint8_t(value >> 24)};
    std::copy(little, little + 4, bytes.begin() + std::ptrdiff_t(at));
    return bytes;
  };
  // Flips one bit. Byte 100 lies past the 32-byte header, among the weights, where only the
  // checksum can notice the change.
  auto flipped = [&](size_t at) {
    auto bytes = good;
    bytes[at] ^= 0x10;
    return bytes;
  };
  auto resized = [&](size_t size) {
    auto bytes = good;
    bytes.resize(size);
    return bytes;
  };
  // Widths 0 and 4096 are multiples of 16 but out of range, and share the reason given for 24.
  // Width 32 is legal, so only the length of the file gives it away.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"a weight changed", flipped(100), "checksum"},
      {"the checksum changed", flipped(good.size() - 1), "checksum"},
      {"one byte short", resized(good.size() - 1), "size"},
      {"one byte long", resized(good.size() + 1), "size"},
      {"header only", resized(32), "size"},
      {"shorter than a header", resized(20), "header"},
      {"magic", flipped(0), "KSTRNNUE"},
      {"version 2", put32(good, 8, 2), "version"},
      {"qa 256", put32(good, 20, 256), "quantisation"},
      {"hidden 24", put32(good, 16, 24), "multiple of 16"},
      {"hidden 0", put32(good, 16, 0), "multiple of 16"},
      {"hidden 4096", put32(good, 16, 4096), "multiple of 16"},
      {"hidden 32 in a file of 16", put32(good, 16, 32), "size"},
  };
  for (const auto& c : cases) {
    // A reason left over from the case before could otherwise satisfy the search below.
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
  board.fill(-1);
  board[4] = 5;
  board[60] = 11;
  board[12] = 0;
  struct Case {
    int pawnWeight, bias, usWeight, themWeight, outputBias, sideToMove, expected;
  };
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
    net.hidden = 16;
    net.featureWeights.assign(768 * 16, 0);
    net.featureBias.assign(16, 0);
    // The first 16 output weights belong to the side to move, the next 16 to the other side.
    net.outputWeights.assign(32, 0);
    // Each feature has a row of 16 weights, so this is the pawn's weight into unit 0. Black sees
    // the pawn under another index, whose row stays zero.
    net.featureWeights[size_t(featureIndex(0, 0, 0, 12)) * 16] = int16_t(c.pawnWeight);
    net.featureBias[0] = int16_t(c.bias);
    net.outputWeights[0] = int16_t(c.usWeight);
    net.outputWeights[16] = int16_t(c.themWeight);
    net.outputBias = c.outputBias;
    const Sample s = decode(testing::makeRecord(board, c.sideToMove, 0, 1));
    EXPECT_EQ(evaluate(net, s), c.expected)
        << c.pawnWeight << " " << c.bias << " " << c.usWeight << " " << c.themWeight << " "
        << c.outputBias << " " << c.sideToMove;
  }
}

}  // namespace
}  // namespace kestrun::train
