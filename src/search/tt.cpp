#include "search/tt.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <algorithm>
#include <new>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr uint64_t packWord0(uint32_t key32, uint16_t move, uint8_t bound, uint8_t generation) {
  return uint64_t(key32) | uint64_t(move) << 32 | uint64_t(bound) << 48 |
         uint64_t(generation) << 56;
}
constexpr uint64_t packWord1(int16_t value, int16_t depth, int16_t eval, int16_t margin) {
  return uint64_t(uint16_t(value)) | uint64_t(uint16_t(depth)) << 16 |
         uint64_t(uint16_t(eval)) << 32 | uint64_t(uint16_t(margin)) << 48;
}

TranspositionEntry unpack(uint64_t w0, uint64_t w1) {
  TranspositionEntry e;
  e.key32 = static_cast<uint32_t>(w0);
  e.move = static_cast<uint16_t>(w0 >> 32);
  e.bound = static_cast<uint8_t>(w0 >> 48);
  e.generation = static_cast<uint8_t>(w0 >> 56);
  e.value = static_cast<int16_t>(w1);
  e.depth = static_cast<int16_t>(w1 >> 16);
  e.staticEval = static_cast<int16_t>(w1 >> 32);
  e.staticEvalMargin = static_cast<int16_t>(w1 >> 48);
  return e;
}

// The clusters start on a cache-line boundary, so a probe touches one line,
// not two; a table of 2 MB or more starts on a 2 MB boundary and asks for
// huge pages, so that a probe rarely misses the TLB as well as the cache.
// The memory is left untouched: clearing writes every page.
TranspositionTable::Cluster* allocateClusters(uint64_t n, void*& block) {
  constexpr size_t Line = sizeof(TranspositionTable::Cluster);
  constexpr size_t HugePage = size_t(2) << 20;
  const size_t bytes = n * Line;  // a power of two, so a multiple of either alignment
  const size_t alignment = bytes >= HugePage ? HugePage : Line;
  block = std::aligned_alloc(alignment, bytes);
  if (!block) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (alignment == HugePage) madvise(block, bytes, MADV_HUGEPAGE);
#endif
  return static_cast<TranspositionTable::Cluster*>(block);
}

// Below this many clusters (64 MB) one thread clears faster than several
// start.
constexpr uint64_t ParallelClearClusters = uint64_t(1) << 20;

}  // namespace

TranspositionTable::~TranspositionTable() { std::free(storage_); }

void TranspositionTable::setSize(int megabytes, int threads) {
  uint64_t n = 1024;
  while (n * 128 <= uint64_t(megabytes) << 20) n *= 2;
  if (n == clusterCount_) return;
  std::free(storage_);
  clusters_ = nullptr;
  clusterCount_ = n;
  clusters_ = allocateClusters(n, storage_);
  if (!clusters_) {
    std::fprintf(stderr, "Failed to allocate %d MB for transposition table.\n", megabytes);
    std::exit(1);
  }
  // The first clearing is the first touch of every page: on a virtual
  // machine whose host took the freed memory back, each huge page then costs
  // milliseconds of faults, seconds for a large table on one thread. Every
  // processor shares that work, whatever the search's thread count.
  clear(std::max<int>(threads, int(std::max(1u, std::thread::hardware_concurrency()))));
}

// Clearing a table whose pages are touched already writes memory at full
// speed; it is split over threads all the same, and callers do it before a
// clock runs.
void TranspositionTable::clear(int threads) {
  const auto clearRange = [this](uint64_t begin, uint64_t end) {
    for (uint64_t i = begin; i < end; ++i)
      for (Slot& s : clusters_[i].slot) {
        s.word0.store(0, std::memory_order_relaxed);
        s.word1.store(0, std::memory_order_relaxed);
      }
  };
  if (threads < 1) threads = std::max(1u, std::thread::hardware_concurrency());
  if (clusterCount_ < ParallelClearClusters || threads == 1) {
    clearRange(0, clusterCount_);
    return;
  }
  const uint64_t share = (clusterCount_ + threads - 1) / threads;
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t)
    workers.emplace_back(clearRange, std::min(clusterCount_, t * share),
                         std::min(clusterCount_, (t + 1) * share));
  clearRange(0, share);
  for (std::thread& w : workers) w.join();
}

bool TranspositionTable::probe(Key key, TranspositionEntry& out) const {
  if (!clusters_) return false;
  uint32_t k = static_cast<uint32_t>(key >> 32);
  const Cluster* c = clusterOf(key);
  for (const Slot& s : c->slot) {
    uint64_t w0 = s.word0.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(w0) == k) {
      out = unpack(w0, s.word1.load(std::memory_order_relaxed));
      return true;
    }
  }
  return false;
}

int TranspositionTable::hashfull() const {
  if (!clusters_) return 0;
  constexpr int Sample = 1000;
  constexpr int PerCluster = 4;
  int current = 0;
  for (int i = 0; i < Sample; ++i) {
    const Slot& s = clusters_[i / PerCluster].slot[i % PerCluster];
    const uint64_t w0 = s.word0.load(std::memory_order_relaxed);
    // An empty entry is all zero, whatever the generation's value.
    current += w0 != 0 && static_cast<uint8_t>(w0 >> 56) == generation_;
  }
  return current * 1000 / Sample;
}

TranspositionEntry TranspositionTable::entryAt(Key key, int i) const {
  const Slot& s = clusterOf(key)->slot[i];
  return unpack(s.word0.load(std::memory_order_relaxed), s.word1.load(std::memory_order_relaxed));
}

void TranspositionTable::store(Key key, Value value, Bound bound, Depth depth, Move move,
                               Value staticEval, Value staticEvalMargin) {
  if (!clusters_) return;
  uint32_t k = static_cast<uint32_t>(key >> 32);
  Cluster* c = clusterOf(key);
  Slot* replace = &c->slot[0];
  TranspositionEntry candidate = unpack(replace->word0.load(std::memory_order_relaxed),
                                        replace->word1.load(std::memory_order_relaxed));
  uint16_t m = static_cast<uint16_t>(move);
  for (Slot& s : c->slot) {
    TranspositionEntry e = unpack(s.word0.load(std::memory_order_relaxed),
                                  s.word1.load(std::memory_order_relaxed));
    if (e.key32 == 0 || e.key32 == k) {
      if (m == 0 && e.generation == generation_) m = e.move;
      replace = &s;
      break;
    }
    int score = (candidate.generation == generation_ ? 2 : 0) -
                (e.generation == generation_ || e.bound == BOUND_EXACT ? 2 : 0) +
                (e.depth < candidate.depth ? 1 : 0);
    if (score > 0) {
      replace = &s;
      candidate = e;
    }
  }
  replace->word0.store(packWord0(k, m, static_cast<uint8_t>(bound), generation_),
                       std::memory_order_relaxed);
  replace->word1.store(
      packWord1(static_cast<int16_t>(value), static_cast<int16_t>(depth),
                static_cast<int16_t>(staticEval), static_cast<int16_t>(staticEvalMargin)),
      std::memory_order_relaxed);
}
