// The time budget of one search: an optimum to aim at and a maximum never
// to exceed, from the clock of the side to move.
#pragma once

#include <cstdint>

#include "search/limits.h"

struct TimeBudget {
  int32_t optimum = 0;
  int32_t maximum = 0;
  int32_t instabilityExtra = 0;

  // From a clock already shortened by the move overhead (takeMoveOverhead).
  void startBudget(const GoLimits& limits, int gamePly);
  // Extra time while the best move keeps changing between iterations.
  void noteInstability(int changes, int previousChanges) {
    int64_t extra = int64_t(changes) * (optimum / 2) + int64_t(previousChanges) * (optimum / 3);
    instabilityExtra = int32_t(extra < INT32_MAX ? extra : INT32_MAX);
  }
  int32_t targetTime() const {
    int64_t t = int64_t(optimum) + instabilityExtra;
    return int32_t(t < INT32_MAX ? t : INT32_MAX);
  }
  int32_t hardLimit() const { return maximum; }

 private:
  void keepEnoughForLaterMoves(const GoLimits& limits, int horizon);
};

// The shortest search worth planning for a move (a few iterations).
constexpr int ShortestMoveMs = 2;

// The answer needs `overhead` milliseconds to reach the interface: clocks and
// move times are that much shorter for the search, never below 1 ms.
void takeMoveOverhead(GoLimits& limits, int overhead);

extern TimeBudget Budget;

enum class ShareKind { Optimum, Maximum };
// The part of myTime that the move at game ply `ply` deserves when
// movesToGo moves share it, by the importance of their plies.
int32_t shareOfTime(int32_t myTime, int movesToGo, int ply, ShareKind kind);
