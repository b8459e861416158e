// The search threads of one engine. Each worker searches the whole tree on
// its own copy of the position, with its own ply stack, root moves,
// histories, corrections and evaluator; the workers share only the
// transposition table and the stop flag. Worker 0 is the main worker: "go"
// wakes it, and it runs the search to "bestmove", wakes the helpers and
// stops them, and alone reports. Every worker is a thread of its own, with
// the large stack the search needs, that sleeps between searches.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/eval_tables.h"
#include "nnue/evaluator.h"
#include "search/correction.h"
#include "search/history.h"
#include "search/search_state.h"
#include "system/thread.h"

struct Searcher;

constexpr int MaxThreads = 32;

struct alignas(64) ThreadSlot {
  // Sleep and wake; the lock guards the two flags.
  std::mutex lock;
  std::condition_variable wake;
  bool searching = false;  // given a search that it has not finished yet
  bool exiting = false;
  ThreadHandle handle;
  int id = 0;                    // its place in the pool; 0 is the main worker
  Searcher* searcher = nullptr;  // the engine whose searches this thread runs

  // The moves this thread has made in the current search, the count up to
  // which its share of a node limit reaches, and the ply of the deepest node
  // it has reached in the current iteration. Only the owner writes them
  // during a search, at every node; the main worker sums them for its
  // reports, so they are atomic, and a line of their own keeps the counting
  // from evicting the fields above from the other threads' caches.
  alignas(64) std::atomic<uint64_t> nodes{0};
  std::atomic<uint64_t> nodeQuota{0};
  std::atomic<int32_t> deepestPly{0};

  // This worker's iterative deepening: its root moves (best first after
  // every root search), the depth of its last finished iteration and that
  // iteration's root value, and the values it hands down to its node
  // search (persistentScore and stableScore: a root value that stayed
  // large, or stayed put, over many iterations; drawInWindow: the
  // aspiration window holds the draw score). The main worker reads the
  // helpers' root moves and depths only once they have finished.
  std::vector<RootMoveInfo> rootMoves;
  int completedDepth = 0;
  Value completedValue = -ValueInfinite;
  int bestMoveChanges = 0;  // of the current iteration, single-line mode
  Value persistentScore = 0;
  Value stableScore = ValueNone;
  bool drawInWindow = false;

  // Its evaluation state (caches and weights, and the learned evaluation's
  // accumulators, which follow every move it makes while the search uses
  // the net), its move-ordering histories and its corrections of the
  // static value.
  EvalTables evalTables;
  nnue::Evaluator net;
  bool useNet = false;  // "Use NNUE" of the current search
  HistoryTable history;
  CorrectionHistory correction;
};

struct ThreadPool {
  int size = 0;  // the workers running; the first `size` slots
  ThreadSlot threads[MaxThreads];
};

// The slots' fixed fields; no thread starts yet.
void initThreads(ThreadPool& pool, Searcher& searcher);
// Starts or ends workers until `wanted` (1..MaxThreads) run, and allocates
// the tables of each. When the system refuses a thread the pool keeps those
// it has, and `problem` says so (it is empty otherwise). Only between
// searches.
void resizeThreads(ThreadPool& pool, int wanted, std::string& problem);
// Ends and joins every worker.
void shutdownThreads(ThreadPool& pool);

// Gives the worker its part of the search that the searcher has set up
// (workerSearch, driver.h), and returns at once.
void startWorker(ThreadSlot& t);
// Returns once the worker has finished what startWorker gave it.
void waitForWorker(ThreadSlot& t);
