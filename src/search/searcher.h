// One engine's search: the record of the running search, the transposition
// table, the thread pool with every thread's own tables, the opening book
// and the skill pick's random sequence. Nothing here is shared with another
// searcher, so a process may hold several, each searching on its own.
#pragma once

#include "board/zobrist.h"
#include "book/opening_book.h"
#include "search/search_listener.h"
#include "search/search_state.h"
#include "search/threads.h"
#include "search/tt.h"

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

  SearchState search;
  TranspositionTable tt;
  ThreadPool pool;
  OpeningBook book;           // opened at the first search that asks for it
  KeyGenerator skillRandom;   // the weaker moves of "Skill Level"
  SearchListener* listener;  // the caller of the current search; never null
  SilentListener silent;     // the listener outside a search
};
