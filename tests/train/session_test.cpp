// A whole training run from files: interrupted and resumed, it writes the
// net an uninterrupted run writes; bad data stops it before it trains.
#include "train/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "train/net_file.h"
#include "train/record.h"
#include "train/synthetic.h"

namespace kestrun::train {
namespace {

std::string tempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// A path that can't be opened gives an empty vector, not an error.
std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeRecords(const std::string& path, const std::vector<TrainingRecord>& records) {
  std::ofstream out(path, std::ios::binary);
  for (const auto& r : records) {
    uint8_t bytes[32];
    pack(r, bytes);
    out.write(reinterpret_cast<const char*>(bytes), 32);
  }
}

// Owns the log handle it opens and lends it to the options, so it has to outlive the runSession
// call that uses them.
struct SmallRun {
  std::FILE* log = std::fopen("/dev/null", "w");
  SessionOptions options;
  SmallRun(const std::vector<std::string>& files, const std::string& out) {
    options.files = files;
    options.out = out;
    options.log = log;
    options.train.hidden = 32;
    options.train.kingBuckets = 8;
    options.train.outputBuckets = 8;
    options.train.threads = 2;
    options.train.batchSize = 100;
    options.chunkRecords = 50;
    // Far below the 2700 records of the resume test, so that run has to refill its buffers within
    // a pass.
    options.memoryBytes = 3 * 32 * 700;  // buffers of 700 records
    options.positions = 6000;            // more than two passes
    options.superbatch = 1000;
    options.schedule.kind = Schedule::Kind::Cosine;
    // Warm-up, a cosine rate and a moving lambda make each step depend on how far the run has got,
    // so a resume that restarted the schedule would write different nets.
    options.schedule.warmupSteps = 5;
    options.schedule.lambdaStart = 0.0f;
    options.schedule.lambdaEnd = 0.5f;
  }
  ~SmallRun() { std::fclose(log); }
};

TEST(Session, AResumedRunWritesTheNetOfAnUninterruptedOne) {
  const std::string a = tempPath("kestrun_session_a.bin"), b = tempPath("kestrun_session_b.bin");
  writeRecords(a, testing::syntheticRecords(1500, 51));
  writeRecords(b, testing::syntheticRecords(1200, 52));
  const std::string whole = tempPath("kestrun_session_whole.nnue");
  const std::string resumed = tempPath("kestrun_session_resumed.nnue");
  const std::string state = tempPath("kestrun_session.state");
  std::string error;

  SmallRun uninterrupted({a, b}, whole);
  ASSERT_EQ(runSession(uninterrupted.options, error), 0) << error;

  SmallRun first({a, b}, resumed);
  first.options.saveState = state;
  // Stops at 2000 of the 6000 positions, so the state is saved in the middle of a pass and the
  // final net isn't due yet.
  first.options.stopAfter = 2;
  ASSERT_EQ(runSession(first.options, error), 0) << error;
  EXPECT_FALSE(std::filesystem::exists(resumed));
  SmallRun second({a, b}, resumed);
  second.options.resume = state;
  // Saving over the state it resumed from leaves that file holding the finished run, which the
  // later part of this test resumes.
  second.options.saveState = state;
  ASSERT_EQ(runSession(second.options, error), 0) << error;
  EXPECT_EQ(bytesOf(resumed), bytesOf(whole));
  // 6000 positions in superbatches of 1000 give six nets, which lie on both sides of the stop
  // after two.
  for (int sb = 1; sb <= 6; ++sb)
    EXPECT_EQ(bytesOf(superbatchPath(resumed, sb)), bytesOf(superbatchPath(whole, sb))) << sb;

  // Resumed once finished, it writes its final net again, quantised as
  // asked now: the same file, or one with finer output steps.
  const std::string again = tempPath("kestrun_session_again.nnue");
  SmallRun finished({a, b}, again);
  finished.options.resume = state;
  ASSERT_EQ(runSession(finished.options, error), 0) << error;
  EXPECT_EQ(bytesOf(again), bytesOf(whole));
  // 2032 is 16 times 127, so the output weights may take steps up to 16 times finer. A largest
  // value above 127 shows that the new range was used.
  finished.options.outputRange = 2032;
  ASSERT_EQ(runSession(finished.options, error), 0) << error;
  const auto fine = readNet(again, error);
  ASSERT_TRUE(fine) << error;
  int largest = 0;
  for (int16_t w : fine->outputWeights) largest = std::max(largest, std::abs(int(w)));
  EXPECT_GT(largest, 127);
  EXPECT_LE(largest, 2032);

  // A state continues only the run it came from.
  SmallRun otherSeed({a, b}, resumed);
  otherSeed.options.train.seed = 2;
  otherSeed.options.resume = state;
  EXPECT_EQ(runSession(otherSeed.options, error), 1);
  EXPECT_NE(error.find("seed"), std::string::npos) << error;
  SmallRun otherNet({a, b}, resumed);
  // Four king buckets are a valid net in themselves, so only the clash with the state can refuse
  // them.
  otherNet.options.train.kingBuckets = 4;
  otherNet.options.resume = state;
  EXPECT_EQ(runSession(otherNet.options, error), 1);
  EXPECT_NE(error.find("king"), std::string::npos) << error;

  for (const std::string& p : {a, b, whole, resumed, state, again}) std::remove(p.c_str());
  for (int sb = 1; sb <= 6; ++sb) {
    std::remove(superbatchPath(resumed, sb).c_str());
    std::remove(superbatchPath(whole, sb).c_str());
  }
}

TEST(Session, BadDataStopsTheRunBeforeItTrains) {
  const std::string good = tempPath("kestrun_session_good.bin");
  const std::string bad = tempPath("kestrun_session_bad.bin");
  writeRecords(good, testing::syntheticRecords(500, 53));
  {
    // 59 bytes: one 32-byte record and 27 over. The enclosing block closes the stream, so the text
    // is on disk before the run reads it.
    std::ofstream out(bad, std::ios::binary);
    out << "not a record file, and not a whole number of records either";
  }
  const std::string out = tempPath("kestrun_session_bad.nnue");
  // The good file comes first in both cases, so a run that looked at a file only on reaching it
  // would start on good data before it failed. The second case names a file that doesn't exist.
  for (const auto& files : {std::vector<std::string>{good, bad},
                            std::vector<std::string>{good, tempPath("kestrun_session_none.bin")}}) {
    SmallRun run(files, out);
    std::string error;
    EXPECT_EQ(runSession(run.options, error), 1);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(superbatchPath(out, 1))) << error;
  }
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

}  // namespace
}  // namespace kestrun::train
