/*
 * Runs the pool of workers, which sleep on their slot's condition variable until a flag set under
 * the slot's lock hands them a search or ends them. The pool grows and shrinks at its end, so the
 * running workers fill the first slots.
 */
#include "search/threads.h"

#include "search/driver.h"
#include "search/searcher.h"

namespace {

void endLastWorker(ThreadPool& pool) {
  ThreadSlot& t = pool.threads[--pool.size];
  {
    std::lock_guard<std::mutex> held(t.lock);
    t.exiting = true;
  }
  t.wake.notify_all();
  // A worker in mid-search sees the flag only when that search is over, so the join lasts until
  // then.
  joinThread(t.handle);
  // Cleared for reuse: a thread started later in this slot would otherwise return at once.
  t.exiting = false;
}

void* workerMain(void* arg) {
  ThreadSlot& t = *static_cast<ThreadSlot*>(arg);
  std::unique_lock<std::mutex> held(t.lock);
  for (;;) {
    t.wake.wait(held, [&t] { return t.searching || t.exiting; });
    if (t.exiting) return nullptr;
    held.unlock();
    workerSearch(t);
    held.lock();
    t.searching = false;
    t.wake.notify_all();
    // Only now may the next search come: it sets `searching` again.
    if (t.id == 0) {
      // Released because the next search may need this lock in startWorker before endSearch
      // returns; the wait above then finds the flag already set.
      held.unlock();
      endSearch(*t.searcher);
      held.lock();
    }
  }
}

}  // namespace

void initThreads(ThreadPool& pool, Searcher& searcher) {
  for (int i = 0; i < MaxThreads; ++i) {
    pool.threads[i].id = i;
    pool.threads[i].searcher = &searcher;
  }
}

void resizeThreads(ThreadPool& pool, int wanted, std::string& problem) {
  problem.clear();
  // 0 gives 1 worker, 100 gives 32.
  wanted = wanted < 1 ? 1 : wanted > MaxThreads ? MaxThreads : wanted;
  while (pool.size > wanted) endLastWorker(pool);
  while (pool.size < wanted) {
    ThreadSlot& t = pool.threads[pool.size];
    // The tables before the thread: it reads them only once a search gives
    // it work, and a slot below `size` is always ready to search.
    t.evalTables.allocate();
    t.history.allocate();
    if (!startThread(t.handle, workerMain, &t)) {
      problem = "the system would start only " + std::to_string(pool.size) + " of the " +
                std::to_string(wanted) + " threads";
      return;
    }
    ++pool.size;
  }
}

void shutdownThreads(ThreadPool& pool) {
  while (pool.size > 0) endLastWorker(pool);
}

void startWorker(ThreadSlot& t) {
  {
    std::lock_guard<std::mutex> held(t.lock);
    t.searching = true;
  }
  t.wake.notify_all();
}

void waitForWorker(ThreadSlot& t) {
  std::unique_lock<std::mutex> held(t.lock);
  t.wake.wait(held, [&t] { return !t.searching; });
}
