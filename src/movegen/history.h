// Quiet-move ordering scores and positional gain estimates. Each search
// thread learns into a table of its own; at a split point the other threads
// score the master's moves from the master's table while the master updates
// it, so the entries are atomic, without locks: a stale or lost update only
// disturbs move ordering.
#pragma once

#include <atomic>

#include "board/position.h"

constexpr int HistoryLimit = 2000;

class HistoryTable {
 public:
  void reset();

  int scoreOf(Piece p, Square to) const { return quietScores[p][to].load(std::memory_order_relaxed); }
  int gainOf(Piece p, Square to) const { return gains[p][to].load(std::memory_order_relaxed); }

  // Both keep every entry's magnitude below HistoryLimit: an update that
  // would reach it is dropped rather than clamped.
  void reward(Piece p, Square to, Depth depth) { adjust(p, to, depth * depth); }
  void penalize(Piece p, Square to, Depth depth) { adjust(p, to, -depth * depth); }

  // `before` is the parent's static evaluation and `after` the node's own,
  // seen from opposite sides, so the mover gained -(before + after).
  void updateGain(const Position& pos, Move m, Value before, Value after);

  std::atomic<int> quietScores[16][64];
  std::atomic<int> gains[16][64];

 private:
  void adjust(Piece p, Square to, int delta) {
    int v = quietScores[p][to].load(std::memory_order_relaxed) + delta;
    if (v < HistoryLimit && v > -HistoryLimit) quietScores[p][to].store(v, std::memory_order_relaxed);
  }
};
