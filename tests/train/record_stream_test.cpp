// The streamed data: what each pass trains on, what it never does, and the
// files it refuses before training.
#include "train/record_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "train/synthetic.h"

namespace kestrun::train {
namespace {

// Every record carries its own number in the move number, so a pass can
// be checked record by record.
struct DataFiles {
  std::vector<std::string> paths;
  std::set<int> valid, invalid;

  DataFiles(const std::string& name, const std::vector<size_t>& sizes,
            const std::vector<size_t>& damaged) {
    int id = 1;
    for (size_t f = 0; f < sizes.size(); ++f) {
      auto records = testing::syntheticRecords(sizes[f], 40 + f);
      for (size_t i = 0; i < records.size(); ++i, ++id) {
        records[i].fullmoveNumber = uint16_t(id);
        const bool bad = std::count(damaged.begin(), damaged.end(), size_t(id)) > 0;
        if (bad) records[i].result = 9;
        (bad ? invalid : valid).insert(id);
      }
      paths.push_back((std::filesystem::temp_directory_path() /
                       ("kestrun_stream_" + name + std::to_string(f) + ".bin"))
                          .string());
      write(paths.back(), records);
    }
  }
  ~DataFiles() {
    for (const auto& p : paths) std::remove(p.c_str());
  }
  static void write(const std::string& path, const std::vector<TrainingRecord>& records) {
    std::ofstream out(path, std::ios::binary);
    std::vector<uint8_t> bytes(records.size() * record_layout::Bytes);
    for (size_t i = 0; i < records.size(); ++i) pack(records[i], bytes.data() + i * 32);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

std::vector<int> ids(const std::vector<TrainingRecord>& records) {
  std::vector<int> v;
  for (const auto& r : records) v.push_back(r.fullmoveNumber);
  return v;
}

TEST(RecordStream, EachPassTrainsOnEveryTrainingRecordOnceAndNeverAValidationOne) {
  // Three files of uneven sizes, a few invalid records among them, chunks
  // that do not divide the files, buffers of a few chunks.
  const DataFiles data("pass", {1000, 2500, 37}, {5, 1700, 3400});
  RecordFiles files;
  std::string error;
  ASSERT_TRUE(files.open(data.paths, 64, 0.1, error)) << error;
  EXPECT_EQ(files.invalidRecords(), 3u);
  std::vector<TrainingRecord> validation;
  for (const Chunk& c : files.validation()) files.read(c, validation);
  const std::vector<int> held = ids(validation);
  EXPECT_GT(held.size(), 200u);
  EXPECT_EQ(held.size() + files.trainingRecords(), data.valid.size());

  RecordStream stream(files, 300, 7);
  std::vector<std::vector<int>> passes;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<TrainingRecord> seen(files.trainingRecords());
    // Pieces of odd sizes, across buffers.
    for (size_t done = 0; done < seen.size();) {
      const size_t n = std::min<size_t>(97, seen.size() - done);
      stream.next(seen.data() + done, n);
      done += n;
    }
    passes.push_back(ids(seen));
    std::vector<int> sorted = passes.back();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << pass;
    std::set<int> all(held.begin(), held.end());
    for (int id : sorted) {
      EXPECT_TRUE(data.valid.count(id)) << id;
      EXPECT_FALSE(all.count(id)) << "validation record " << id << " trained on";
      all.insert(id);
    }
    EXPECT_EQ(all, data.valid);
  }
  EXPECT_NE(passes[0], passes[1]);
  // The files mix: the first buffer's worth draws on more than one file.
  std::set<int> firstFiles;
  for (int i = 0; i < 300; ++i) firstFiles.insert(passes[0][i] <= 1000 ? 0 : passes[0][i] <= 3500 ? 1 : 2);
  EXPECT_GE(firstFiles.size(), 2u);

  // The same seed gives the same passes; a stream placed at a record of a
  // pass continues as the one that got there.
  RecordStream again(files, 300, 7);
  const size_t at = 1234;
  std::vector<TrainingRecord> rest(files.trainingRecords() - at + 50);
  again.seek(1, at);
  again.next(rest.data(), rest.size());
  const std::vector<int> restIds = ids(rest);
  EXPECT_TRUE(std::equal(restIds.begin(), restIds.begin() + ptrdiff_t(passes[1].size() - at),
                         passes[1].begin() + ptrdiff_t(at)));
  EXPECT_TRUE(std::equal(restIds.end() - 50, restIds.end(), passes[2].begin()));
  EXPECT_EQ(again.pass(), 2);
  EXPECT_EQ(again.offset(), 50);
}

TEST(RecordStream, ValidationDependsOnTheFilesNotTheSeed) {
  const DataFiles data("validation", {3000}, {});
  RecordFiles a, b;
  std::string error;
  ASSERT_TRUE(a.open(data.paths, 100, 0.05, error)) << error;
  ASSERT_TRUE(b.open(data.paths, 100, 0.05, error)) << error;
  ASSERT_EQ(a.validation().size(), 2u);  // 5 % of 30 chunks, rounded
  for (size_t i = 0; i < a.validation().size(); ++i)
    EXPECT_EQ(a.validation()[i].first, b.validation()[i].first);
  RecordFiles none;
  ASSERT_TRUE(none.open(data.paths, 100, 0.0, error));
  EXPECT_TRUE(none.validation().empty());
  EXPECT_EQ(none.trainingRecords(), 3000u);
}

TEST(RecordStream, RefusesFilesThatCannotBeTrainedOn) {
  const auto dir = std::filesystem::temp_directory_path();
  const DataFiles good("good", {2000}, {});
  // One invalid record in 2000 is a slip, left out; three in 2000 is a
  // damaged file.
  const DataFiles slip("slip", {2000}, {100});
  const DataFiles damaged("damaged", {2000}, {100, 900, 1800});
  const std::string ragged = (dir / "kestrun_stream_ragged.bin").string();
  const std::string empty = (dir / "kestrun_stream_empty.bin").string();
  {
    std::filesystem::copy_file(good.paths[0], ragged,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(ragged, 2000 * 32 - 5);
    std::ofstream touch(empty);
  }
  const struct {
    const char* what;
    std::vector<std::string> paths;
    const char* reason;
  } cases[] = {
      {"missing", {good.paths[0], (dir / "kestrun_stream_missing.bin").string()}, "cannot open"},
      {"a directory", {dir.string()}, "not a regular file"},
      {"ragged", {good.paths[0], ragged}, "whole"},
      {"empty", {empty}, "whole, non-zero"},
      {"damaged", {good.paths[0], damaged.paths[0]}, "damaged"},
  };
  for (const auto& c : cases) {
    RecordFiles files;
    std::string error;
    EXPECT_FALSE(files.open(c.paths, 64, 0.01, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  std::remove(ragged.c_str());
  std::remove(empty.c_str());
  RecordFiles files;
  std::string error;
  ASSERT_TRUE(files.open({good.paths[0], slip.paths[0]}, 64, 0.0, error)) << error;
  EXPECT_EQ(files.invalidRecords(), 1u);
  EXPECT_EQ(files.trainingRecords(), 3999u);
}

}  // namespace
}  // namespace kestrun::train
