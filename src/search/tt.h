// The transposition table: clusters of four 16-byte entries shared by all
// search threads without locks.
//
// Each entry is held as two 64-bit words written and read with relaxed
// atomics: a reader may see a half-written entry (one word new, one old),
// which the 32-bit key check and the search's move validation tolerate, but
// the C++ memory model is respected and the code compiles to plain moves.
#pragma once

#include <atomic>
#include <cstddef>

#include "board/types.h"

using Bound = int;
constexpr Bound BOUND_NONE = 0;
constexpr Bound BOUND_UPPER = 1;
constexpr Bound BOUND_LOWER = 2;
constexpr Bound BOUND_EXACT = 3;

// A plain copy of one entry, the form the search works on.
struct TranspositionEntry {
  uint32_t key32 = 0;
  uint16_t move = 0;
  uint8_t bound = 0;
  uint8_t generation = 0;
  int16_t value = 0;
  int16_t depth = 0;
  int16_t staticEval = 0;
  int16_t staticEvalMargin = 0;
};

class TranspositionTable {
 public:
  TranspositionTable() = default;
  ~TranspositionTable();
  TranspositionTable(const TranspositionTable&) = delete;
  TranspositionTable& operator=(const TranspositionTable&) = delete;

  // Sizes the table to the largest power-of-two cluster count that fits in
  // `megabytes` (at least 1024 clusters) and clears it. An unchanged size
  // keeps the contents. A new table is cleared by `threads` threads or one
  // a processor, whichever is more; clear() by `threads` (0: one a
  // processor).
  void setSize(int megabytes, int threads = 1);
  void clear(int threads = 1);
  void newSearch() { generation_ = static_cast<uint8_t>(generation_ + 1); }

  // Copies the first entry of the key's cluster whose key32 matches into
  // `out`; false when there is none.
  [[nodiscard]] bool probe(Key key, TranspositionEntry& out) const;
  void store(Key key, Value value, Bound bound, Depth depth, Move move, Value staticEval,
             Value staticEvalMargin);

  void prefetch(Key key) const {
    if (!clusters_) return;
    // A cluster is one aligned cache line.
    __builtin_prefetch(clusterOf(key), 0, 0);
  }

  // Permille of the table written in the current search, estimated from
  // its first thousand entries (the smallest table has 4096).
  [[nodiscard]] int hashfull() const;

  [[nodiscard]] uint64_t clusterCount() const { return clusterCount_; }
  [[nodiscard]] uint8_t generation() const { return generation_; }
  // Direct read of entry i (0..3) of a key's cluster, for tests.
  [[nodiscard]] TranspositionEntry entryAt(Key key, int i) const;

  struct Slot {
    std::atomic<uint64_t> word0;  // key32 | move << 32 | bound << 48 | generation << 56
    std::atomic<uint64_t> word1;  // value | depth << 16 | staticEval << 32 | margin << 48
  };
  struct alignas(64) Cluster {
    Slot slot[4];
  };

 private:
  Cluster* clusterOf(Key key) const {
    return clusters_ + (static_cast<uint32_t>(key) & (clusterCount_ - 1));
  }

  uint64_t clusterCount_ = 0;
  Cluster* clusters_ = nullptr;  // inside storage_, on a cache-line boundary
  void* storage_ = nullptr;
  uint8_t generation_ = 0;
};
