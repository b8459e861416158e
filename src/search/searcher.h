// One engine's search: the record of the running search, the transposition
// table, the thread pool with every thread's own tables, the learned
// evaluation's net, the opening book and the weakened levels' random draws.
// Nothing here is shared with another searcher, so a process may hold
// several, each searching on its own.
#pragma once

#include "board/zobrist.h"
#include "book/opening_book.h"
#include "nnue/net_choice.h"
#include "search/search_listener.h"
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

struct Searcher {
  // The book's random picks start bookSteps into their sequence, so that
  // the caller decides whether runs repeat (a fixed number) or not (the
  // clock). The program-wide tables must be built.
  explicit Searcher(int bookSteps = 0);
  ~Searcher();  // ends the workers
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // From the listener's poll, on the main search thread: "stop" ends the
  // search (and the ponder); "ponderhit" ends the ponder, and the search
  // too when it had wanted to stop while pondering.
  void stop();
  void ponderhit();

  // Forgets what the game's searches learned: empties the table now (with
  // `threads` threads) and has the next search start with empty histories.
  void forgetLearned(int threads);

  SearchState search;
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
  SearchListener* listener;  // the caller of the current search; never null
  SilentListener silent;     // the listener outside a search
};
