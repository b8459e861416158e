#include "search/tt.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <new>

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

// calloc takes large blocks straight from the system as zero pages, so the
// table needs no clearing pass of its own. The clusters start at the
// block's first cache-line boundary, so a probe touches one line, not two;
// large tables also ask for huge pages, so that a probe rarely misses the
// TLB as well as the cache.
TranspositionTable::Cluster* allocateClusters(uint64_t n, void*& block) {
  constexpr uintptr_t Line = sizeof(TranspositionTable::Cluster);
  const size_t bytes = n * Line;
  block = std::calloc(bytes + Line, 1);
  if (!block) return nullptr;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + Line - 1) & ~(Line - 1);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t HugePage = uintptr_t(2) << 20;
  const uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
  const uintptr_t last = (start + bytes) & ~(HugePage - 1);
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  // Touch every page now, while no clock runs: left to the search, the first
  // touch of each huge page can stall for milliseconds (the system zeroes
  // and gathers 2 MB), and a short first search of a large table would
  // overrun its time many times over.
  for (uintptr_t page = start; page < start + bytes; page += 4096)
    *reinterpret_cast<volatile char*>(page) = 0;
  return reinterpret_cast<TranspositionTable::Cluster*>(start);
}

}  // namespace

TranspositionTable::~TranspositionTable() { std::free(storage_); }

void TranspositionTable::setSize(int megabytes) {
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
}

void TranspositionTable::clear() {
  for (uint64_t i = 0; i < clusterCount_; ++i)
    for (Slot& s : clusters_[i].slot) {
      s.word0.store(0, std::memory_order_relaxed);
      s.word1.store(0, std::memory_order_relaxed);
    }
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
