// One engine's search: the record of the running search, the transposition
// table, the search threads with every thread's own tables, the learned
// evaluation's net, the opening book and the weakened levels' random draws.
// Nothing here is shared with another searcher, so a process may hold
// several, each searching on its own.
#pragma once

#include <condition_variable>
#include <mutex>

#include "board/zobrist.h"
#include "book/opening_book.h"
#include "nnue/net_choice.h"
#include "search/limits.h"
#include "search/search_listener.h"
#include "search/search_options.h"
#include "search/search_state.h"
#include "search/threads.h"
#include "search/tt.h"

// For tests: with `enabled`, every thread compares the net's incremental
// value with its value from scratch at every node it evaluates by the net.
struct NetCheck {
  bool enabled = false;
  std::atomic<uint64_t> checked{0};
  std::atomic<uint64_t> byHelpers{0};  // by threads other than the main one
  std::atomic<uint64_t> mismatches{0};
};

// What "go" asks of the main worker: set by startSearch, read by the main
// worker while it runs.
struct SearchJob {
  const Position* root = nullptr;  // the game's; left alone until "bestmove"
  GoLimits limits;
  SearchMoves searchMoves;
  SearchOptions options;
  // A ponder or infinite search that ends by itself answers only after
  // "stop" (or "ponderhit"); without it, at once (no one would send them).
  bool waitsForStop = true;
};

struct Searcher {
  // The book's random picks start bookSteps into their sequence, so that
  // the caller decides whether runs repeat (a fixed number) or not (the
  // clock). The program-wide tables must be built.
  explicit Searcher(int bookSteps = 0);
  ~Searcher();  // ends the workers
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // From any thread while a search runs: "stop" ends the search (and the
  // ponder); "ponderhit" ends the ponder, and the search too when it had
  // wanted to stop while pondering.
  void stop();
  void ponderhit();
  // True from startSearch until the main worker has sent "bestmove".
  bool searching() const { return running.load(std::memory_order_acquire); }
  // Returns once the search started last has sent "bestmove".
  void waitForBestMove();
  // The running search ends only with "stop" or "ponderhit": it ponders,
  // or it is infinite and was not stopped, and it waits for them.
  bool waitsForCommand();

  // Forgets what the game's searches learned: empties the table now (with
  // `threads` threads) and has the next search start with empty histories.
  void forgetLearned(int threads);

  SearchState search;
  SearchJob job;
  TranspositionTable tt;
  ThreadPool pool;
  nnue::NetChoice net;
  // What the table's cached static evaluations were computed with: 0 the
  // hand-written evaluation, else 1 + the net's generation. Another value
  // at the start of a search clears the table.
  int evalSource = 1;
  NetCheck netCheck;
  OpeningBook book;           // opened at the first search that asks for it
  KeyGenerator skillRandom;   // the move drawn at a weakened level
  SearchListener* listener;  // of the current search; never null
  SilentListener silent;     // the listener outside a search

  // The commands' side of a search: "stop" and "ponderhit" change the
  // ponder and stop state under this lock, and the main worker waits on it
  // for them, and the command loop for "bestmove".
  std::mutex signalLock;
  std::condition_variable signal;
  bool stopCommanded = false;  // "stop" came during the current search
  std::atomic<bool> running{false};
};
