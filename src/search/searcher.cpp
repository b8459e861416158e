/*
 * Sets up and shuts down a searcher's threads, and turns its caller's signals into search state.
 */
#include "search/searcher.h"

#include "search/control.h"

Searcher::Searcher(int bookSteps) : book(bookSteps), listener(&silent) {
  initThreads(pool, *this);
}

// The body runs before members are destroyed, so workers end first.
Searcher::~Searcher() { shutdownThreads(pool); }

void Searcher::forgetLearned(int threads) {
  tt.clear(threads);
  search.historiesStale = true;
}

void Searcher::stop() {
  requestStop(search, true);
  search.limits.ponder = false;
}

void Searcher::ponderhit() {
  search.limits.ponder = false;
  if (search.stopOnPonderhit) requestStop(search, true);
}
