// Everything one search owns, from "go" to "bestmove", in one record; each
// searcher has one, as it runs one search at a time. Who writes what: the
// main thread (the one that called the search) writes all of it, directly
// or from the listener's poll (stop, ponderhit); every search thread also
// writes two fields, the stop flag (when the node limit is reached) and
// the undrawn node count (each draw of a share of the limit); the other
// threads read the shared values at every node and nothing else. It keeps
// its contents between searches, and every search sets it up afresh
// (beginSearchControl, beginNodeCount, startSearch, iterativeDeepening).
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <vector>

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
  // The limits as "go" gave them, less the move overhead. limits.ponder is
  // the current ponder mode: "ponderhit" clears it.
  GoLimits limits;
  int64_t startTime = 0;  // monotonic milliseconds
  TimeBudget budget;

  // What every node of every thread reads: the stop flag and the values
  // iterative deepening hands down to the node search (persistentScore and
  // stableScore: a root value that stayed large, or stayed put, over many
  // iterations; drawInWindow: the aspiration window holds the draw score).
  // Written seldom, so they share a line, which nothing else does.
  alignas(64) std::atomic<bool> stopRequest{false};
  std::atomic<Value> persistentScore{0};
  std::atomic<Value> stableScore{ValueNone};
  std::atomic<bool> drawInWindow{false};

  // A node limit shared out among the threads in draws of drawSize nodes:
  // nodesLeft is what no thread has drawn yet. Every thread draws from it,
  // so it has a line of its own.
  alignas(64) std::atomic<int64_t> nodesLeft{0};
  int64_t nodeLimit = 0;  // 0 for none
  int64_t drawSize = 1;

  // The main thread's poll of the caller and the clock, counted at each of
  // its nodes: a line of its own keeps the counting from evicting the
  // values above from the other threads' caches.
  alignas(64) int32_t nodesSincePoll = 0;
  int32_t nodesBetweenPolls = PollPeriod;  // or fewer (beginSearchControl)
  bool stopOnPonderhit = false;    // the search wanted to stop while pondering
  bool firstRootMove = false;      // the root searches its first move
  bool aspirationFailLow = false;  // a root search of this search failed low
  // A "go ponder" has come since the game began ("ucinewgame"): the time
  // budget may count on the opponent's time.
  bool ponderedThisGame = false;
  // The move-ordering histories belong to another game (or none): the next
  // search clears them. Within a game every search starts from what the
  // searches before it learned.
  bool historiesStale = true;

  // The driver's. The root moves, best first after every root search.
  alignas(64) std::vector<RootMoveInfo> rootMoves;
  const Position* rootPosition = nullptr;  // the main thread's, for the info lines
  int bestMoveChanges = 0;                 // of the current iteration, single-line mode
  int requestedMultiPV = 1;                // lines printed
  bool showWdl = false;                    // the info lines' scores carry "wdl W D L"
  int multiPV = 1;  // lines searched with an open window: more when weakened
  StrengthPlan strength;  // full strength unless "UCI_LimitStrength" or "Skill Level" say less
  std::ofstream searchLog;  // open during a search with "Use Search Log"
};
