// What one search shares, from "go" to "bestmove", in one record; each
// searcher has one, as it runs one search at a time (what each worker keeps
// of its own search is in its thread slot). Who writes what: the command
// loop sets it up when the search starts and then writes only the stop flag
// and the ponder state (stop, ponderhit); the main worker writes the rest;
// every worker also writes the stop flag (when the node limit is reached)
// and the undrawn node count (each draw of a share of the limit), and reads
// the stop flag at every node. It keeps its contents between searches, and
// every search sets it up afresh (beginSearchControl, beginNodeCount,
// startSearch, iterativeDeepening).
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/limits.h"
#include "search/strength.h"
#include "search/time.h"
#include "search/tuning.h"

struct RootMoveInfo {
  uint64_t nodes = 0;              // spent below this move, over all iterations
  int32_t score = -ValueInfinite;  // of its last search; -ValueInfinite when it failed low
  Move pv[MaxPly + 7] = {NoMove};  // the move itself, then its line
};

struct SearchState {
  // The limits as "go" gave them, less the move overhead; `pondering` is
  // the current ponder mode, which "ponderhit" and "stop" end.
  GoLimits limits;
  std::atomic<bool> pondering{false};
  int64_t startTime = 0;  // monotonic milliseconds
  TimeBudget budget;

  // What every node of every thread reads; written seldom, on a line of
  // its own.
  alignas(64) std::atomic<bool> stopRequest{false};

  // A node limit shared out among the threads in draws of drawSize nodes:
  // nodesLeft is what no thread has drawn yet. Every thread draws from it,
  // so it has a line of its own.
  alignas(64) std::atomic<int64_t> nodesLeft{0};
  int64_t nodeLimit = 0;  // 0 for none
  int64_t drawSize = 1;

  // The main worker's look at the clock, counted at each of its nodes: a
  // line of its own keeps the counting from evicting the values above from
  // the other threads' caches.
  alignas(64) int32_t nodesSincePoll = 0;
  int32_t nodesBetweenPolls = PollPeriod;  // or fewer (beginSearchControl)
  // The search wanted to stop while pondering; read by "ponderhit".
  std::atomic<bool> stopOnPonderhit{false};
  bool firstRootMove = false;      // the main worker's root searches its first move
  bool aspirationFailLow = false;  // a root search of the main worker failed low
  // The caller's input has ended before the search began (a test, fuzzing):
  // the search ends at its first look at the clock, as at "stop".
  bool stopAtFirstPoll = false;
  // A "go ponder" has come since the game began ("ucinewgame"): the time
  // budget may count on the opponent's time.
  bool ponderedThisGame = false;
  // The move-ordering histories belong to another game (or none): the next
  // search clears them. Within a game every search starts from what the
  // searches before it learned.
  bool historiesStale = true;

  // The driver's.
  alignas(64) const Position* rootPosition = nullptr;  // the main worker's, for the info lines
  int requestedMultiPV = 1;                            // lines printed
  bool showWdl = false;                    // the info lines' scores carry "wdl W D L"
  int multiPV = 1;  // lines searched with an open window: more when weakened
  StrengthPlan strength;  // full strength unless "UCI_LimitStrength" or "Skill Level" say less
  bool useSearchLog = false;  // the iterations are written to the listener's log too
};
