// The time budget of one search: an optimum to aim at and a maximum never
// to exceed, from the clock of the side to move.
#pragma once

#include <cstdint>

#include "search/limits.h"

// The time options, in milliseconds; the defaults are those of the UCI
// options.
struct TimeOptions {
  int emergencyMoveHorizon = 40;  // "Emergency Move Horizon": moves to keep a reserve for
  int emergencyBaseTime = 200;    // "Emergency Base Time"
  int emergencyMoveTime = 70;     // "Emergency Move Time"
  int minimumThinkingTime = 20;   // "Minimum Thinking Time"
  int moveOverhead = 10;          // "Move Overhead"
  bool ponder = true;             // "Ponder": the opponent's time may be used

  bool operator==(const TimeOptions&) const = default;
};

struct TimeBudget {
  int32_t optimum = 0;
  int32_t maximum = 0;
  int32_t instabilityExtra = 0;

  // From a clock already shortened by the move overhead (takeMoveOverhead).
  void startBudget(const GoLimits& limits, int gamePly, const TimeOptions& options);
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
  void keepEnoughForLaterMoves(const GoLimits& limits, const TimeOptions& options);
};

// The shortest search worth planning for a move (a few iterations).
constexpr int ShortestMoveMs = 2;

// The answer needs `overhead` milliseconds to reach the interface: clocks and
// move times are that much shorter for the search, never below 1 ms.
void takeMoveOverhead(GoLimits& limits, int overhead);

enum class ShareKind { Optimum, Maximum };
// The part of myTime that the move at game ply `ply` deserves when
// movesToGo moves share it, by the importance of their plies.
int32_t shareOfTime(int32_t myTime, int movesToGo, int ply, ShareKind kind);
