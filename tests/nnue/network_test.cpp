// The net file reader: the embedded net, files on disk of both versions, and
// every kind of damaged file refused with a reason while the net in use
// stays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "nnue/embedded_net.h"
#include "nnue/network.h"
#include "nnue/random_net.h"

using namespace nnue;

namespace {

using Bytes = std::vector<unsigned char>;

// Stores v low byte first into four bytes that must already exist, since the vector is indexed and
// never grown: 769 (0x0301) becomes 1, 3, 0, 0.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The last four bytes of a net file hold the CRC of all the bytes before them, so this has to come
// after any other change. The file needs at least four bytes: with fewer, size() - 4 would wrap
// around to a huge index.
Bytes withChecksum(Bytes b) {
  put32(b, b.size() - 4, format::crc32(b.data(), b.size() - 4));
  return b;
}

// A header field changed, the checksum made good again: only the field is
// wrong.
Bytes withField(Bytes b, size_t at, uint32_t v) {
  // The field must lie before the last four bytes, or the checksum written next would replace it.
  put32(b, at, v);
  return withChecksum(b);
}

// For the king bucket map, whose entries are single bytes: put32 there would also overwrite the
// entries of the next three squares.
Bytes withByte(Bytes b, size_t at, unsigned char v) {
  b[at] = v;
  return withChecksum(b);
}

// 8 mirrored king buckets, 8 output buckets.
RandomNetShape bucketed(int hidden) { return {hidden, 127, 2, 8, true, 8}; }

// What identifies a net in these tests: its shape and a few of its numbers.
std::vector<int> fingerprint(const Network& net) {
  const format::Shape& s = net.shape();
  const int last = s.outputBuckets - 1;
  // The weights are taken from both ends of their arrays, so that a wrong shape or a shifted
  // offset tends to show. With one king bucket and 256 hidden values, the last feature row is
  // InputsPerBucket - 1 and its last column 255, while the output weights, two per hidden value,
  // end at 511.
  return {s.kingBuckets,
          s.mirror,
          s.hidden,
          s.outputBuckets,
          s.kingBucket[11],
          net.featureWeights(0)[0],
          net.featureWeights(s.kingBuckets * format::InputsPerBucket - 1)[s.hidden - 1],
          net.featureBias()[1],
          net.outputWeights(last)[2 * s.hidden - 1],
          net.outputBias(last)};
}

}  // namespace

TEST(NetReader, Crc32IsZlibs) {
  // std::string gives the length without the terminating zero, which must not enter the sum. The
  // empty text checks that no bytes at all give 0.
  const struct {
    std::string text;
    uint32_t crc;
  } cases[] = {{"", 0x00000000u}, {"a", 0xE8B7BE43u}, {"123456789", 0xCBF43926u}};
  for (const auto& c : cases)
    EXPECT_EQ(format::crc32(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size()),
              c.crc)
        << c.text;
}

TEST(NetReader, EmbeddedNetLoads) {
  Network net;
  std::string problem;
  ASSERT_TRUE(readEmbeddedNet(net, problem)) << problem;
  // The size computed from the shape and version just read must account for the whole embedded
  // file, with nothing left over.
  EXPECT_EQ(embeddedNetFile().size, format::fileBytes(net.shape(), net.version()));
  EXPECT_STRNE(embeddedNetName(), "");
}

TEST(NetReader, ReadsAFileAsFromMemory) {
  // The first shape makes a version 1 file, the bucketed one version 2.
  for (const RandomNetShape& shape : {RandomNetShape{128, 127}, bucketed(48)}) {
    const Bytes good = randomNetFile(7, shape);
    // The process id keeps test processes that run at once from writing each other's file. The two
    // shapes can share the path because they take turns.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kestrun_net_" + std::to_string(::getpid()));
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before readFile opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()),
               static_cast<std::streamsize>(good.size()));
    Network fromFile, fromMemory;
    std::string problem;
    ASSERT_TRUE(fromFile.readFile(path.string(), problem)) << problem;
    std::filesystem::remove(path);
    ASSERT_TRUE(fromMemory.read(good.data(), good.size(), problem)) << problem;
    EXPECT_EQ(fingerprint(fromFile), fingerprint(fromMemory));
    EXPECT_EQ(fromFile.hidden(), shape.hidden);
    EXPECT_EQ(fromFile.scale(), 400);
  }
}

// A version-1 net is one king bucket without mirroring and one output
// bucket; a version-2 net keeps its header's shape and bucket map.
TEST(NetReader, ReadsTheShapeOfEitherVersion) {
  Network v1, v2;
  std::string problem;
  const Bytes one = randomNetFile(2, {64, 127}), two = randomNetFile(2, bucketed(64));
  ASSERT_TRUE(v1.read(one.data(), one.size(), problem)) << problem;
  ASSERT_TRUE(v2.read(two.data(), two.size(), problem)) << problem;
  EXPECT_EQ(v1.version(), format::Version1);
  EXPECT_EQ(v1.shape().kingBuckets, 1);
  EXPECT_FALSE(v1.shape().mirror);
  EXPECT_EQ(v1.shape().outputBuckets, 1);
  for (int square = 0; square < 64; ++square) EXPECT_EQ(v1.shape().kingBucket[square], 0);

  EXPECT_EQ(v2.version(), format::Version2);
  EXPECT_EQ(v2.shape().kingBuckets, 8);
  EXPECT_TRUE(v2.shape().mirror);
  EXPECT_EQ(v2.shape().outputBuckets, 8);
  for (int square = 0; square < 64; ++square) {
    // The low three bits are the file, 0 to 3 for a to d. Square 9 (file 1) is compared, square 12
    // (file 4) is not.
    if ((square & 7) < 4) {
      EXPECT_EQ(v2.shape().kingBucket[square], randomNetKingBucket(square, 8, true)) << square;
    }
  }
  // The buckets' output biases are read in their order, not all the first's.
  EXPECT_NE(v2.outputBias(0), v2.outputBias(7));
}

// Mirrored, the king never stands on files e to h: what those entries hold
// is never read.
TEST(NetReader, AcceptsAnyBucketOnSquaresTheMirrorHides) {
  Network net;
  std::string problem;
  // The map starts at byte 24 with one byte a square, so 24 + 7 is the entry of h1. There 255 is
  // accepted although the net has 8 buckets, while an 8 for square 9, on the b file, is refused in
  // the next test.
  const Bytes b = withByte(randomNetFile(2, bucketed(32)), 24 + 7, 255);
  EXPECT_TRUE(net.read(b.data(), b.size(), problem)) << problem;
}

// Each case names words the refusal must contain, which shows that the intended check caught the
// fault. Cases that change a field make the checksum good again, so that it cannot be what refuses
// them. The wrong magic and the wrong lengths leave it stale, so the reader has to report those
// before it compares checksums.
TEST(NetReader, RefusesEveryFaultAndKeepsTheNetInUse) {
  // With 256 hidden values in the first file, a header that says 128 leaves bytes over (wrong
  // size) and one that says 512 asks for more than there are (truncated).
  const Bytes one = randomNetFile(3, {256, 127}), two = randomNetFile(3, bucketed(64));
  // Both versions keep the version at byte 8 and the inputs at 12. Version 1 goes on with hidden
  // at 16, qa at 20, qb at 24 and scale at 28. Version 2 has king buckets at 16, flags at 20, the
  // map at 24 to 87, hidden at 88, output buckets at 92, activation at 96, qa at 100, qb at 104
  // and scale at 108.
  const struct {
    const char* fault;
    const Bytes& good;
    std::function<Bytes(Bytes)> corrupt;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"empty", one, [](Bytes) { return Bytes{}; }, "truncated"},
      {"shorter than the header", one, [](Bytes b) { b.resize(20); return b; }, "truncated"},
      {"shorter than version 2's header", two, [](Bytes b) { b.resize(100); return b; },
       "shorter than the header"},
      {"last byte missing", one, [](Bytes b) { b.pop_back(); return b; }, "truncated"},
      {"half the weights missing", one, [](Bytes b) { b.resize(b.size() / 2); return b; },
       "truncated"},
      {"version 2's last byte missing", two, [](Bytes b) { b.pop_back(); return b; },
       "truncated"},
      {"a byte too many", one, [](Bytes b) { b.push_back(0); return b; }, "wrong size"},
      {"version 2 with a byte too many", two, [](Bytes b) { b.push_back(0); return b; },
       "wrong size"},
      {"wrong magic", one, [](Bytes b) { b[3] = 'X'; return b; }, "magic"},
      {"version 3", two, [](Bytes b) { return withField(b, 8, 3); }, "version 3"},
      {"version 0", one, [](Bytes b) { return withField(b, 8, 0); }, "version 0"},
      {"inputs 769", one, [](Bytes b) { return withField(b, 12, 769); }, "769 inputs"},
      {"version 2 with inputs 769", two, [](Bytes b) { return withField(b, 12, 769); },
       "769 inputs"},
      {"no king bucket", two, [](Bytes b) { return withField(b, 16, 0); }, "0 king buckets"},
      {"33 king buckets", two, [](Bytes b) { return withField(b, 16, 33); }, "33 king buckets"},
      {"an unknown flag", two, [](Bytes b) { return withField(b, 20, 3); }, "flags 3"},
      {"a king bucket out of range", two, [](Bytes b) { return withByte(b, 24 + 9, 8); },
       "king bucket 8 for square 9"},
      {"hidden 0", one, [](Bytes b) { return withField(b, 16, 0); }, "hidden layer of 0"},
      {"hidden 100", one, [](Bytes b) { return withField(b, 16, 100); }, "hidden layer of 100"},
      {"hidden 4096", one, [](Bytes b) { return withField(b, 16, 4096); },
       "hidden layer of 4096"},
      {"version 2 with hidden 24", two, [](Bytes b) { return withField(b, 88, 24); },
       "hidden layer of 24"},
      {"hidden 128 for 256's weights", one, [](Bytes b) { return withField(b, 16, 128); },
       "wrong size"},
      {"hidden 512 for 256's weights", one, [](Bytes b) { return withField(b, 16, 512); },
       "truncated"},
      {"fewer output buckets than weights", two, [](Bytes b) { return withField(b, 92, 7); },
       "wrong size"},
      {"no output bucket", two, [](Bytes b) { return withField(b, 92, 0); },
       "0 output buckets"},
      {"9 output buckets", two, [](Bytes b) { return withField(b, 92, 9); },
       "9 output buckets"},
      {"an unknown activation", two, [](Bytes b) { return withField(b, 96, 2); },
       "activation 2"},
      {"qa 127", one, [](Bytes b) { return withField(b, 20, 127); }, "quantisation"},
      {"qb 128", one, [](Bytes b) { return withField(b, 24, 128); }, "quantisation"},
      {"version 2 with qa 127", two, [](Bytes b) { return withField(b, 100, 127); },
       "quantisation"},
      {"version 2 with qb 128", two, [](Bytes b) { return withField(b, 104, 128); },
       "quantisation"},
      {"scale 0", one, [](Bytes b) { return withField(b, 28, 0); }, "wrong scale: 0"},
      {"scale above the largest", one,
       [](Bytes b) { return withField(b, 28, format::MaxScale + 1); }, "wrong scale: 100001"},
      {"version 2 with scale 0", two, [](Bytes b) { return withField(b, 108, 0); },
       "wrong scale: 0"},
      {"version 2 with scale above the largest", two,
       [](Bytes b) { return withField(b, 108, format::MaxScale + 1); }, "wrong scale: 100001"},
      {"a weight's byte flipped", one, [](Bytes b) { b[1000] ^= 0x10; return b; }, "checksum"},
      {"the output bias flipped", one, [](Bytes b) { b[b.size() - 5] ^= 1; return b; },
       "checksum"},
      {"the checksum flipped", one, [](Bytes b) { b.back() ^= 0x80; return b; }, "checksum"},
      {"version 2's bucket map flipped", two, [](Bytes b) { b[24] ^= 1; return b; },
       "checksum"},
  };
  // Damaged files of both versions are tried against a net of each. A half-read file made from the
  // very net in use could leave the fingerprint alike; one of the other version would change its
  // shape.
  for (const Bytes* inUseBytes : {&one, &two}) {
    Network net;
    std::string problem;
    ASSERT_TRUE(net.read(inUseBytes->data(), inUseBytes->size(), problem)) << problem;
    const std::vector<int> inUse = fingerprint(net);
    for (const auto& c : cases) {
      // corrupt takes its argument by value, so the good file stays whole for the cases after it.
      const Bytes bad = c.corrupt(c.good);
      // Otherwise the reason left by an earlier case could satisfy the search below.
      problem.clear();
      EXPECT_FALSE(net.read(bad.data(), bad.size(), problem)) << c.fault;
      EXPECT_NE(problem.find(c.reason), std::string::npos) << c.fault << ": " << problem;
      EXPECT_EQ(fingerprint(net), inUse) << c.fault;
    }
  }
}

// The largest scale is a net's to use.
TEST(NetReader, AcceptsTheLargestScale) {
  Network net;
  std::string problem;
  // Byte 28 is the scale in a version 1 header. One more than this, 100001, is refused above.
  const Bytes b = withField(randomNetFile(3, {32, 127}), 28, format::MaxScale);
  ASSERT_TRUE(net.read(b.data(), b.size(), problem)) << problem;
  EXPECT_EQ(net.scale(), int64_t{format::MaxScale});
}

// A file's net may hold the largest weights at the largest scale: its
// output then saturates at the int's ends with the right sign, never wraps.
TEST(NetOutput, AbsurdSumsSaturate) {
  // Both halves of the output's input saturated at QA, squared, times the largest int16 weight.
  // The int64_t comes first so that the whole product is computed in 64 bits.
  const int64_t largestSum = int64_t{format::QA} * format::QA * 32767 * 2 * format::MaxHidden;
  // The low end is -INT32_MAX, not INT32_MIN, so a result can be negated without overflow. In the
  // third case the bias pulls the other way, but the sum outweighs it and the result still
  // saturates upwards.
  const struct {
    int64_t sum;
    int32_t bias;
    int expected;
  } cases[] = {{largestSum, INT32_MAX, INT32_MAX},
               {-largestSum, INT32_MIN, -INT32_MAX},
               {largestSum, INT32_MIN, INT32_MAX},
               {0, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(format::centipawns(c.sum, c.bias, format::MaxScale), c.expected) << c.sum;
}

TEST(NetReader, RefusesAMissingFileAndKeepsTheNetInUse) {
  const Bytes good = randomNetFile(3, {});
  Network net;
  std::string problem;
  ASSERT_TRUE(net.read(good.data(), good.size(), problem));
  const std::vector<int> inUse = fingerprint(net);
  // Opening fails before there is a byte to check, and this way out must leave the net as it was
  // too.
  EXPECT_FALSE(net.readFile("/nonexistent/kestrun.nnue", problem));
  EXPECT_NE(problem.find("cannot open"), std::string::npos) << problem;
  EXPECT_EQ(fingerprint(net), inUse);
}
