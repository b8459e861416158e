/*
 * Serves training records in an endless sequence of shuffled passes without holding the files in
 * memory. RecordFiles cuts the files into chunks, checks them and sets some aside for validation.
 * RecordStream shuffles the training chunks for each pass, groups them into buffers and shuffles
 * the records within each buffer. A reader thread prepares the next buffer and hands it over
 * through ready, guarded by mutex, while the caller consumes current. Each order follows from the
 * seed, the pass and the buffer index alone, which lets seek rebuild any position.
 * RecordFiles::open must have succeeded first, because seek divides by the number of training
 * records.
 */
#include "train/record_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

namespace kestrun::train {

namespace {

// The SplitMix64 step. It maps distinct inputs to distinct outputs, and neighbouring ones, such as
// successive passes, to unrelated seeds.
uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Scales a 64-bit draw to [0, bound) by taking the high half of the product: a draw of 2^63 with
// bound 10 gives 5. Unlike std::uniform_int_distribution, it gives the same numbers with every
// standard library.
uint64_t below(std::mt19937_64& rng, uint64_t bound) {
  return uint64_t((unsigned __int128)rng() * bound >> 64);
}

// Fisher-Yates from the end, written out because the order std::shuffle produces differs between
// libraries. Empty and one-element vectors stay as they are.
template <typename T>
void shuffle(std::vector<T>& v, uint64_t seed) {
  std::mt19937_64 rng(seed);
  for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[below(rng, i)]);
}

// pread may return fewer bytes than asked, hence the loop; reaching the end of the file early
// counts as failure. It leaves the descriptor's own position alone, so threads can share one
// descriptor.
bool readAt(int fd, uint8_t* out, size_t bytes, size_t offset) {
  while (bytes > 0) {
    const ssize_t n = ::pread(fd, out, bytes, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    bytes -= size_t(n);
    offset += size_t(n);
  }
  return true;
}

}  // namespace

RecordFiles::~RecordFiles() {
  for (int fd : descriptors) ::close(fd);
}

bool RecordFiles::open(const std::vector<std::string>& paths, size_t chunkRecords,
                       double validationShare, std::string& error) {
  chunkSize = std::max<size_t>(1, chunkRecords);
  std::vector<Chunk> chunks;
  std::vector<uint8_t> bytes(chunkSize * record_layout::Bytes);
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      error = path + ": cannot open (" + std::strerror(errno) + ")";
      return false;
    }
    // Stored before any further check, so the destructor closes it on every error path. names
    // keeps the same indices for messages.
    descriptors.push_back(fd);
    names.push_back(path);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      error = path + ": not a regular file";
      return false;
    }
    const size_t size = size_t(info.st_size);
    if (size == 0 || size % record_layout::Bytes != 0) {
      error = path + ": size " + std::to_string(size) +
              " bytes is not a whole, non-zero number of 32-byte records";
      return false;
    }
    // Every record is checked now, so a damaged file stops the run before
    // it trains rather than part way through.
    const size_t records = size / record_layout::Bytes;
    size_t invalid = 0;
    const int file = int(descriptors.size()) - 1;
    for (size_t first = 0; first < records; first += chunkSize) {
      // Chunks never span files, and a file's last one may be short: 10 records in chunks of 4
      // give 4, 4 and 2.
      Chunk c{file, first, std::min(chunkSize, records - first), 0};
      if (!readAt(fd, bytes.data(), c.count * record_layout::Bytes,
                  first * record_layout::Bytes)) {
        error = path + ": read failed";
        return false;
      }
      for (size_t i = 0; i < c.count; ++i)
        c.valid += isValid(unpack(bytes.data() + i * record_layout::Bytes));
      invalid += c.count - c.valid;
      chunks.push_back(c);
    }
    // Multiplying avoids a rounded division; a share of exactly one in DamagedOneIn still passes.
    if (invalid * DamagedOneIn > records) {
      error = path + ": " + std::to_string(invalid) + " of " + std::to_string(records) +
              " records are no position: a damaged file, or not a record file";
      return false;
    }
    invalidCount += invalid;
  }

  // The validation chunks depend on the files alone, so runs with other
  // seeds or nets compare on the same positions.
  size_t wanted = size_t(double(chunks.size()) * std::clamp(validationShare, 0.0, 1.0) + 0.5);
  // A small share still gets one chunk: 10 chunks at 0.01 round to 0, which becomes 1.
  if (validationShare > 0 && wanted == 0 && chunks.size() > 1) wanted = 1;
  // Leaves at least one chunk for training, even at a share of 1.
  wanted = std::min(wanted, chunks.size() - 1);
  // The chunks with the lowest hashes are held out. The key is the file's index and the chunk's
  // first record, so another order of paths or another chunk size selects other positions.
  std::vector<std::pair<uint64_t, size_t>> ranked;
  for (size_t i = 0; i < chunks.size(); ++i)
    ranked.push_back({mix(uint64_t(chunks[i].file) << 40 ^ chunks[i].first), i});
  std::sort(ranked.begin(), ranked.end());
  std::vector<bool> held(chunks.size(), false);
  for (size_t i = 0; i < wanted; ++i) held[ranked[i].second] = true;
  for (size_t i = 0; i < chunks.size(); ++i) {
    (held[i] ? validationChunks : trainingChunks).push_back(chunks[i]);
    // Counts valid records only, as those are what read delivers and what seek's offsets are
    // measured in.
    if (!held[i]) trainingCount += chunks[i].valid;
  }
  if (trainingCount == 0) {
    error = "no valid records to train on";
    return false;
  }
  return true;
}

void RecordFiles::read(const Chunk& chunk, std::vector<TrainingRecord>& out) const {
  std::vector<uint8_t> bytes(chunk.count * record_layout::Bytes);
  // The files were read whole when opened: a failure now is the disk's,
  // and training on less than planned would silently break the pass.
  if (!readAt(descriptors[size_t(chunk.file)], bytes.data(), bytes.size(),
              chunk.first * record_layout::Bytes)) {
    std::fprintf(stderr, "kestrun_train: %s: read failed\n", names[size_t(chunk.file)].c_str());
    std::exit(1);
  }
  for (size_t i = 0; i < chunk.count; ++i) {
    const TrainingRecord r = unpack(bytes.data() + i * record_layout::Bytes);
    if (isValid(r)) out.push_back(r);
  }
}

RecordStream::RecordStream(const RecordFiles& f, size_t buffer, uint64_t s)
    : files(f), bufferRecords(std::max<size_t>(1, buffer)), seed(s) {
  seek(0, 0);
}

// The thread uses this object's members, so it has to be joined before they are destroyed.
RecordStream::~RecordStream() { stopReader(); }

// Depends only on the seed, the pass, the files and bufferRecords, so seek and the reader thread
// arrive at the same plan separately.
void RecordStream::planPass(int64_t pass, Plan& plan) const {
  const auto& chunks = files.training();
  plan.pass = pass;
  plan.order.resize(chunks.size());
  for (size_t i = 0; i < chunks.size(); ++i) plan.order[i] = i;
  shuffle(plan.order, mix(seed ^ mix(uint64_t(pass) * 2 + 1)));
  plan.bufferStart.assign(1, 0);
  size_t filled = 0;
  for (size_t i = 0; i < plan.order.size(); ++i) {
    const size_t n = chunks[plan.order[i]].count;
    // A chunk larger than bufferRecords gets a buffer of its own, and the test on filled prevents
    // an empty one before it. Chunks of 4, 4 and 2 with room for 8 give bufferStart {0, 2, 3}.
    if (filled > 0 && filled + n > bufferRecords) {
      plan.bufferStart.push_back(i);
      filled = 0;
    }
    filled += n;
  }
  // The closing entry makes buffer i the range from bufferStart[i] to bufferStart[i + 1], so there
  // is one buffer fewer than entries.
  plan.bufferStart.push_back(plan.order.size());
}

void RecordStream::fill(const Plan& plan, size_t index, Buffer& buffer) const {
  buffer.pass = plan.pass;
  buffer.index = index;
  buffer.records.clear();
  for (size_t i = plan.bufferStart[index]; i < plan.bufferStart[index + 1]; ++i)
    files.read(files.training()[plan.order[i]], buffer.records);
  shuffle(buffer.records, mix(seed ^ mix(uint64_t(plan.pass) << 32 ^ index)));
}

// The reader is stopped first, since its prepared buffer belongs to the old position. An offset
// beyond the pass carries over: with 100 training records, pass 2 and offset 250 become pass 4 and
// offset 50.
void RecordStream::seek(int64_t pass, int64_t offset) {
  stopReader();
  pass += offset / int64_t(files.trainingRecords());
  offset %= int64_t(files.trainingRecords());
  Plan plan;
  planPass(pass, plan);
  size_t index = 0;
  int64_t before = 0;  // valid records of the buffers before index
  // Finds the buffer from the stored valid counts, without reading the disk. With 40 and 60 valid
  // records, offset 50 lands in buffer 1 at position 10. The loop ends because offset is below the
  // pass's total.
  for (;; ++index) {
    int64_t inBuffer = 0;
    for (size_t i = plan.bufferStart[index]; i < plan.bufferStart[index + 1]; ++i)
      inBuffer += int64_t(files.training()[plan.order[i]].valid);
    if (before + inBuffer > offset) break;
    before += inBuffer;
  }
  fill(plan, index, current);
  position = size_t(offset - before);
  currentPass = pass;
  passOffset = offset;
  if (index + 1 < plan.bufferStart.size() - 1) startReader(pass, index + 1);
  else startReader(pass + 1, 0);
}

// Requires that no reader is running: assigning to a joinable std::thread terminates the program,
// and the shared fields are set here without the lock.
void RecordStream::startReader(int64_t pass, size_t index) {
  stopping = false;
  ready.reset();
  reader = std::thread([this, pass, index] { readerLoop(pass, index); });
}

void RecordStream::stopReader() {
  if (!reader.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Set under the mutex, so the reader cannot miss it between testing its condition and going to
    // sleep. A reader busy in fill finishes that buffer before it stops.
    stopping = true;
  }
  changed.notify_all();
  reader.join();
  ready.reset();
}

void RecordStream::readerLoop(int64_t pass, size_t index) {
  Plan plan;
  planPass(pass, plan);
  for (;;) {
    auto buffer = std::make_unique<Buffer>();
    // The slow disk reads happen outside the lock, so takeNext can collect the previous buffer
    // meanwhile.
    fill(plan, index, *buffer);
    std::unique_lock<std::mutex> lock(mutex);
    // One finished buffer waits in ready at most; the reader holds the following one here until
    // the slot is free.
    changed.wait(lock, [&] { return stopping || !ready; });
    if (stopping) return;
    ready = std::move(buffer);
    changed.notify_all();
    lock.unlock();
    if (++index == plan.bufferStart.size() - 1) {
      planPass(pass + 1, plan);
      ++pass;
      index = 0;
    }
  }
}

void RecordStream::takeNext() {
  std::unique_lock<std::mutex> lock(mutex);
  changed.wait(lock, [&] { return ready != nullptr; });
  current = std::move(*ready);
  ready.reset();
  changed.notify_all();
  position = 0;
  // The offset restarts only when a buffer opens a new pass; within a pass it runs on across
  // buffers.
  if (current.pass != currentPass) {
    currentPass = current.pass;
    passOffset = 0;
  }
}

// Always delivers count records, crossing buffers and passes: with 3 left and 8 wanted, it copies
// 3, takes the next buffer and copies 5. current and position are not locked, so only one thread
// may call this.
void RecordStream::next(TrainingRecord* out, size_t count) {
  while (count > 0) {
    if (position == current.records.size()) {
      takeNext();
      // Tests again rather than copying at once, since a buffer whose records were all invalid
      // arrives empty.
      continue;
    }
    const size_t n = std::min(count, current.records.size() - position);
    std::copy_n(current.records.begin() + ptrdiff_t(position), n, out);
    position += n;
    passOffset += int64_t(n);
    out += n;
    count -= n;
  }
}

}  // namespace kestrun::train
