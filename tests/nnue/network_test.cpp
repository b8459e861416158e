// The net file reader: the embedded net, files on disk, and every kind of
// damaged file refused with a reason while the net in use stays.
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

// Builds valid net files in memory, damages them in one chosen way and checks that the reader
// refuses them, gives a fitting reason and leaves the loaded net as it was. The last point is
// checked by comparing a few of the net's numbers before and after. Fields are written in
// little-endian order, and the final four bytes of a file hold the checksum of all those before
// them. Undamaged nets are also read, from memory, from disk and from the embedded copy.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A header field changed, the checksum made good again: only the field is
// wrong.
Bytes withField(Bytes b, size_t at, uint32_t v) {
  put32(b, at, v);
  // Must follow the field change, since the checksum covers it. With a stale checksum, a refusal
  // would not show that the field itself was examined.
  put32(b, b.size() - 4, crc32(b.data(), b.size() - 4));
  return b;
}

// What identifies a net in these tests: its shape and a few of its numbers.
std::vector<int> fingerprint(const Network& net) {
  // Takes the first weight of the first input and the last weight of the last one, plus the end of
  // the output weights and the bias after them, so a block read from a wrong offset is likely to
  // show.
  return {net.hidden(), net.featureWeights(0)[0], net.featureWeights(Inputs - 1)[net.hidden() - 1],
          net.featureBias()[1], net.outputWeights()[2 * net.hidden() - 1], net.outputBias()};
}

}  // namespace

TEST(NetReader, Crc32IsZlibs) {
  // "123456789" is the customary check input for CRC-32, and 0xCBF43926 its known result.
  const struct {
    std::string text;
    uint32_t crc;
  } cases[] = {{"", 0x00000000u}, {"a", 0xE8B7BE43u}, {"123456789", 0xCBF43926u}};
  for (const auto& c : cases)
    EXPECT_EQ(crc32(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size()), c.crc)
        << c.text;
}

TEST(NetReader, EmbeddedNetLoads) {
  Network net;
  std::string problem;
  ASSERT_TRUE(readEmbeddedNet(net, problem)) << problem;
  // The embedded file's length must be exactly what its own hidden size calls for.
  EXPECT_EQ(embeddedNetFile().size, netFileSize(net.hidden()));
  EXPECT_STRNE(embeddedNetName(), "");
}

TEST(NetReader, ReadsAFileAsFromMemory) {
  const Bytes good = randomNetFile(7, {128, 127});
  // The process id keeps test runs going on at the same time from overwriting each other's file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("kestrun_net_" + std::to_string(::getpid()));
  // The stream is a temporary, destroyed at the end of this statement, so the data is flushed and
  // the file closed before it is read back. A named stream could still be holding bytes in its
  // buffer.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
  Network fromFile, fromMemory;
  std::string problem;
  ASSERT_TRUE(fromFile.readFile(path.string(), problem)) << problem;
  std::filesystem::remove(path);
  ASSERT_TRUE(fromMemory.read(good.data(), good.size(), problem)) << problem;
  EXPECT_EQ(fingerprint(fromFile), fingerprint(fromMemory));
  EXPECT_EQ(fromFile.hidden(), 128);
  EXPECT_EQ(fromFile.scale(), 400);
}

TEST(NetReader, RefusesEveryFaultAndKeepsTheNetInUse) {
  const Bytes good = randomNetFile(3, {256, 127});
  // Header faults go through withField, so their checksum is right and the field alone is to
  // blame; flipped bytes leave the checksum stale on purpose. A hidden size that does not fit the
  // weights is noticed by length: 128 needs fewer bytes than the file has, giving "wrong size",
  // while 512 needs more, giving "truncated". The byte at size - 5 is the last one before the
  // checksum.
  const struct {
    const char* fault;
    std::function<Bytes(Bytes)> corrupt;
    const char* reason;  // a part of the reason given
  } cases[] = {
      {"empty", [](Bytes) { return Bytes{}; }, "truncated"},
      {"shorter than the header", [](Bytes b) { b.resize(20); return b; }, "truncated"},
      {"last byte missing", [](Bytes b) { b.pop_back(); return b; }, "truncated"},
      {"half the weights missing", [](Bytes b) { b.resize(b.size() / 2); return b; }, "truncated"},
      {"a byte too many", [](Bytes b) { b.push_back(0); return b; }, "wrong size"},
      {"wrong magic", [](Bytes b) { b[3] = 'X'; return b; }, "magic"},
      {"version 2", [](Bytes b) { return withField(b, 8, 2); }, "version 2"},
      {"inputs 769", [](Bytes b) { return withField(b, 12, 769); }, "769 inputs"},
      {"hidden 0", [](Bytes b) { return withField(b, 16, 0); }, "hidden layer of 0"},
      {"hidden 100", [](Bytes b) { return withField(b, 16, 100); }, "hidden layer of 100"},
      {"hidden 4096", [](Bytes b) { return withField(b, 16, 4096); }, "hidden layer of 4096"},
      {"hidden 128 for 256's weights", [](Bytes b) { return withField(b, 16, 128); },
       "wrong size"},
      {"hidden 512 for 256's weights", [](Bytes b) { return withField(b, 16, 512); },
       "truncated"},
      {"qa 127", [](Bytes b) { return withField(b, 20, 127); }, "quantisation"},
      {"qb 128", [](Bytes b) { return withField(b, 24, 128); }, "quantisation"},
      {"a weight's byte flipped", [](Bytes b) { b[1000] ^= 0x10; return b; }, "checksum"},
      {"the output bias flipped", [](Bytes b) { b[b.size() - 5] ^= 1; return b; }, "checksum"},
      {"the checksum flipped", [](Bytes b) { b.back() ^= 0x80; return b; }, "checksum"},
  };
  Network net;
  std::string problem;
  ASSERT_TRUE(net.read(good.data(), good.size(), problem)) << problem;
  const std::vector<int> inUse = fingerprint(net);
  for (const auto& c : cases) {
    // The file is passed by value, so each case damages a fresh copy and faults do not pile up.
    const Bytes bad = c.corrupt(good);
    // Without this, a reason left from the previous case could satisfy the search below.
    problem.clear();
    EXPECT_FALSE(net.read(bad.data(), bad.size(), problem)) << c.fault;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.fault << ": " << problem;
    // Checked after each refusal, so a reader that overwrites the net before it finishes
    // validating is caught at the case that does it.
    EXPECT_EQ(fingerprint(net), inUse) << c.fault;
  }
}

TEST(NetReader, RefusesAMissingFileAndKeepsTheNetInUse) {
  const Bytes good = randomNetFile(3, {});
  Network net;
  std::string problem;
  ASSERT_TRUE(net.read(good.data(), good.size(), problem));
  const std::vector<int> inUse = fingerprint(net);
  // Here the failure comes before there are any bytes to check, and the loaded net must survive
  // that too.
  EXPECT_FALSE(net.readFile("/nonexistent/kestrun.nnue", problem));
  EXPECT_NE(problem.find("cannot open"), std::string::npos) << problem;
  EXPECT_EQ(fingerprint(net), inUse);
}
