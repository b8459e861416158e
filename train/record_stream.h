// Training data read from disk as it is needed, so a data set need not fit
// in memory. The files are cut into chunks of consecutive records (a few
// games each); a fixed share of the chunks, chosen by a hash of their place
// and not by the seed, is the validation set, read once, and never trained
// on. Each pass visits the other chunks in a seeded order, a shuffle
// buffer's worth at a time; each buffer is shuffled record by record. So a
// pass trains on every training record exactly once, and positions from all
// files mix within a buffer. A reader thread fills the next buffer while
// the trainer works on the current one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "train/record.h"

namespace kestrun::train {

struct Chunk {
  int file = 0;
  size_t first = 0;  // record index in the file
  size_t count = 0;  // records, valid or not
  size_t valid = 0;  // records that decode
};

// A file holding more invalid records than one in this many is damaged.
constexpr size_t DamagedOneIn = 1000;

class RecordFiles {
 public:
  RecordFiles() = default;
  ~RecordFiles();
  RecordFiles(const RecordFiles&) = delete;
  RecordFiles& operator=(const RecordFiles&) = delete;

  // Opens and checks every file: a missing or unreadable one, a size that
  // is not a whole number of records, an empty or damaged file refuses the
  // set (false, the reason in error). A file is read up to the size it has
  // here, so one still being appended to is read as it was.
  bool open(const std::vector<std::string>& paths, size_t chunkRecords, double validationShare,
            std::string& error);

  const std::vector<Chunk>& training() const { return trainingChunks; }
  const std::vector<Chunk>& validation() const { return validationChunks; }
  size_t trainingRecords() const { return trainingCount; }
  size_t invalidRecords() const { return invalidCount; }
  size_t chunkRecords() const { return chunkSize; }

  // Appends the chunk's valid records to out.
  void read(const Chunk& chunk, std::vector<TrainingRecord>& out) const;

 private:
  std::vector<int> descriptors;
  std::vector<std::string> names;
  std::vector<Chunk> trainingChunks, validationChunks;
  size_t trainingCount = 0, invalidCount = 0, chunkSize = 0;
};

class RecordStream {
 public:
  // bufferRecords: the shuffle buffer's size (two buffers are held).
  RecordStream(const RecordFiles& files, size_t bufferRecords, uint64_t seed);
  ~RecordStream();
  RecordStream(const RecordStream&) = delete;
  RecordStream& operator=(const RecordStream&) = delete;

  // Continues from record `offset` of pass `pass` (both from 0).
  void seek(int64_t pass, int64_t offset);
  // The next count training records, running on into the next pass.
  void next(TrainingRecord* out, size_t count);
  int64_t pass() const { return currentPass; }
  int64_t offset() const { return passOffset; }

 private:
  struct Buffer {
    int64_t pass = 0;
    size_t index = 0;  // of the pass's buffers
    std::vector<TrainingRecord> records;
  };
  // The chunks of one pass in order, and where each buffer starts among
  // them (the last entry the end).
  struct Plan {
    int64_t pass = -1;
    std::vector<size_t> order;
    std::vector<size_t> bufferStart;
  };
  void planPass(int64_t pass, Plan& plan) const;
  void fill(const Plan& plan, size_t index, Buffer& buffer) const;
  void startReader(int64_t pass, size_t index);
  void stopReader();
  void readerLoop(int64_t pass, size_t index);
  void takeNext();

  const RecordFiles& files;
  size_t bufferRecords;
  uint64_t seed;

  Buffer current;
  size_t position = 0;  // in current.records
  int64_t currentPass = 0, passOffset = 0;

  std::mutex mutex;
  std::condition_variable changed;
  std::unique_ptr<Buffer> ready;
  bool stopping = false;
  std::thread reader;
};

}  // namespace kestrun::train
