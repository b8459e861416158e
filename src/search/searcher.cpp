/*
 * Commands from other threads change the ponder and stop state under signalLock, then wake every
 * waiter on signal to test its condition again.
 */
#include "search/searcher.h"

#include "search/control.h"

Searcher::Searcher(int bookSteps) : book(bookSteps), listener(&silent) {
  initThreads(pool, *this);
}

Searcher::~Searcher() { shutdownThreads(pool); }

void Searcher::forgetLearned(int threads) {
  tt.clear(threads);
  search.historiesStale = true;
}

void Searcher::stop() {
  {
    std::lock_guard<std::mutex> held(signalLock);
    requestStop(search, true);
    search.pondering.store(false, std::memory_order_relaxed);
    stopCommanded = true;
  }
  signal.notify_all();
}

void Searcher::ponderhit() {
  {
    std::lock_guard<std::mutex> held(signalLock);
    search.pondering.store(false, std::memory_order_relaxed);
    // A ponder search that had wanted to stop goes on until now; otherwise it continues as a
    // normal search.
    if (search.stopOnPonderhit.load(std::memory_order_relaxed)) requestStop(search, true);
  }
  signal.notify_all();
}

void Searcher::waitForBestMove() {
  std::unique_lock<std::mutex> held(signalLock);
  // The condition is tested before sleeping, so with no search running this returns at once.
  signal.wait(held, [this] { return !running.load(std::memory_order_relaxed); });
}

bool Searcher::waitsForCommand() {
  std::lock_guard<std::mutex> held(signalLock);
  return running.load(std::memory_order_relaxed) && job.waitsForStop &&
         (search.pondering.load(std::memory_order_relaxed) ||
          (job.limits.infinite && !stopCommanded));
}
