// The time budget of one search: an optimum to aim at and a maximum never
// to exceed, from the clock of the side to move, and how far past the
// optimum the search may go as its iterations show how settled the move is.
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
  // "Ponder", and the game has pondered: only then is the opponent's time
  // counted on (the caller clears it until a "go ponder" has come).
  bool ponder = true;

  bool operator==(const TimeOptions&) const = default;
};

// What the finished iterations say about the move being chosen.
struct IterationSignals {
  double bestMoveChanges = 0;  // recent changes, each earlier iteration's counted half
  int stableIterations = 0;    // iterations in a row that ended with the same best move
  int32_t scoreDrop = 0;       // how far the root score fell below the earlier iterations'
  double bestMoveNodeShare = 0;  // the best move's part of the root's nodes, 0 to 1
};

// The factor on the optimum after which the search stops at the end of an
// iteration: larger while the best move changes or the score falls, smaller
// when one move has stayed best and taken most of the nodes.
double stopScale(const IterationSignals& signals);

struct TimeBudget {
  int32_t optimum = 0;
  int32_t maximum = 0;
  double scale = 1;
  // The time a move had when the current moves-to-go period began, and the
  // moves to go of the last budget: a period begins when they do not fall.
  double periodMoveTime = 0;
  int64_t lastMovesToGo = 0;

  // From a clock already shortened by the move overhead (takeMoveOverhead).
  // With "movestogo" the budget remembers the period (the same object
  // serves the searches of a game).
  void startBudget(const GoLimits& limits, int gamePly, const TimeOptions& options);
  void rescale(const IterationSignals& signals) { scale = stopScale(signals); }
  // The time after which no further iteration is worth its cost.
  int32_t targetTime() const {
    const double t = double(optimum) * scale;
    return t < double(maximum) ? int32_t(t) : maximum;
  }
  int32_t hardLimit() const { return maximum; }
};

// The shortest search worth planning for a move (a few iterations).
constexpr int ShortestMoveMs = 2;

// The answer needs `overhead` milliseconds to reach the interface: clocks and
// move times are that much shorter for the search, never below 1 ms.
void takeMoveOverhead(GoLimits& limits, int overhead);

// How many moves a clock without "movestogo" is shared over at game ply
// `gamePly`: a long game's worth, fewer as the game goes on.
int suddenDeathMoves(int gamePly);
