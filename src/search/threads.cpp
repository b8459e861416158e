#include "search/threads.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "search/control.h"
#include "search/searcher.h"
#include "search/split_search.h"
#include "system/clock.h"

namespace {

// How often the main thread, while it waits at a split point, looks at the
// input and the clock: the nodes it would otherwise count do not happen.
constexpr int WaitingPollMs = 1;

// A node reads the records of the two plies before it and clears those of
// the two after it: a split point's searchers need all five.
constexpr int SharedPlyRecords = 2;

void* workerMain(void* arg) {
  idleLoop(*static_cast<ThreadSlot*>(arg), nullptr);
  return nullptr;
}

bool allSlavesGone(const ThreadPool& pool, const SplitPoint* sp) {
  const int active = activeThreadCount(pool);
  for (int j = 0; j < active; ++j)
    if (sp->slaves[j].load()) return false;
  return true;
}

int clamped(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Searches the split point on a copy of the master's position and of the
// master's ply records around the node, in the same places of a search
// stack of this thread's own.
void searchAtSplitPoint(ThreadSlot& thread, SplitPoint* sp) {
  Position pos;
  pos.copyPosition(*sp->position);
  PlyState stack[SearchStackSize] = {};
  const PlyState* masterSs = sp->masterPlyState;
  const int index = RootStackIndex + masterSs->ply - 1;
  assert(index - SharedPlyRecords >= 0 && index + SharedPlyRecords < SearchStackSize);
  for (int k = -SharedPlyRecords; k <= SharedPlyRecords; ++k) stack[index + k] = masterSs[k];
  PlyState* ss = stack + index;
  ss->splitPoint = sp;
  const Value alpha = sp->alpha.load(std::memory_order_relaxed);
  if (sp->pvNode)
    searchSplitPoint<PV>(thread, pos, ss, alpha, sp->beta, sp->depth);
  else
    searchSplitPoint<NonPV>(thread, pos, ss, alpha, sp->beta, sp->depth);
}

}  // namespace

void readThreadOptions(ThreadPool& pool, const ThreadOptions& options) {
  pool.maxThreadsPerSplitPoint.store(clamped(options.maxThreadsPerSplitPoint, 1, MaxThreads),
                                     std::memory_order_relaxed);
  pool.minimumSplitDepth.store(OnePly * options.minimumSplitDepth, std::memory_order_relaxed);
  pool.useSleepingThreads.store(options.useSleepingThreads, std::memory_order_relaxed);
  pool.activeThreads.store(clamped(options.threads, 1, MaxThreads), std::memory_order_relaxed);
}

void startActiveThreads(ThreadPool& pool) {
  const int active = activeThreadCount(pool);
  // Tables once allocated are kept; asking again costs nothing.
  for (int i = 0; i < active; ++i) pool.threads[i].evalTables.allocate();

  // The threads start side by side; waiting for each before creating the
  // next would add up their start-up times.
  const int first = pool.startedThreads;
  for (int i = first; i < active; ++i) {
    ThreadSlot& t = pool.threads[i];
    t.state.store(Starting);
    if (!startThread(t.handle, workerMain, &t)) {
      std::printf("Failed to create thread number %d\n", i);
      std::exit(1);
    }
    pool.startedThreads = i + 1;
  }
  for (int i = first; i < active; ++i)
    while (pool.threads[i].state.load(std::memory_order_acquire) == Starting) spinPause();
  // After the threads: a thread that cannot be created is the failure to
  // report when both would fail. A started thread reads its tables only
  // once a search gives it work.
  for (int i = 0; i < active; ++i) pool.threads[i].history.allocate();
}

void wakeThread(ThreadPool& pool, int i) {
  ThreadSlot& t = pool.threads[i];
  std::unique_lock<std::mutex> held(t.sleepLock);
  t.sleepEvent.signal(held);
}

void wakeSearchThreads(ThreadPool& pool, const ThreadOptions& options) {
  readThreadOptions(pool, options);
  startActiveThreads(pool);
  const int active = activeThreadCount(pool);
  for (int i = 0; i < active; ++i) wakeThread(pool, i);
}

void initThreads(ThreadPool& pool, Searcher& searcher) {
  pool.shuttingDown.store(false);
  pool.activeThreads.store(1);
  for (int i = 0; i < MaxThreads; ++i) {
    pool.threads[i].id = i;
    pool.threads[i].searcher = &searcher;
  }
  pool.threads[0].state.store(Busy);
  startActiveThreads(pool);
}

void shutdownThreads(ThreadPool& pool) {
  pool.shuttingDown.store(true);
  for (int i = 1; i < pool.startedThreads; ++i) {
    ThreadSlot& t = pool.threads[i];
    wakeThread(pool, i);
    while (t.state.load(std::memory_order_acquire) != Ended) spinPause();
    joinThread(t.handle);
  }
  pool.startedThreads = 1;
}

bool split(ThreadSlot& mt, Position& pos, PlyState* ss, Value& alpha, Value beta, Value& bestValue,
           Move& bestMove, Depth depth, Move threatMove, int moveCount, MoveSelector& picker,
           bool pvNode) {
  ThreadPool& pool = mt.searcher->pool;
  const int master = mt.id;
  const int active = activeThreadCount(pool);

  // Step 1. The net sums the threads will start from, outside the lock;
  // under the pool's lock the availability is certain
  if (mt.useNet) mt.net.update(pos);
  std::unique_lock<SpinLock> poolLock(pool.lock);
  const int used = mt.activeSplitPoints.load(std::memory_order_relaxed);
  if (used == MaxActiveSplitPoints || !availableThreadExists(pool, master)) return false;

  // Step 2. The split point
  SplitPoint& sp = mt.splitPoints[used];
  mt.activeSplitPoints.store(used + 1, std::memory_order_relaxed);
  sp.parent = mt.splitPoint.load(std::memory_order_relaxed);
  sp.master = master;
  sp.depth = depth;
  sp.threatMove = threatMove;
  sp.cutoff.store(false, std::memory_order_relaxed);
  sp.alpha.store(alpha, std::memory_order_relaxed);
  sp.beta = beta;
  sp.pvNode = pvNode;
  sp.bestValue.store(bestValue, std::memory_order_relaxed);
  sp.position = &pos;
  sp.netSums = mt.useNet ? mt.net.sums() : nullptr;
  sp.bestMove = bestMove;
  sp.masterPlyState = ss;
  sp.picker = &picker;
  sp.moveCount = moveCount;
  for (int j = 0; j < active; ++j) sp.slaves[j].store(false, std::memory_order_relaxed);
  mt.splitPoint.store(&sp, std::memory_order_relaxed);

  // Step 3. Recruit
  int recruited[MaxThreads];
  int count = 0;
  const int limit = pool.maxThreadsPerSplitPoint.load(std::memory_order_relaxed);
  for (int j = 0; j < active && count + 1 < limit; ++j)
    if (j != master && isAvailableTo(pool, j, master)) {
      pool.threads[j].state.store(Reserved, std::memory_order_relaxed);
      pool.threads[j].splitPoint.store(&sp, std::memory_order_relaxed);
      sp.slaves[j].store(true, std::memory_order_relaxed);
      recruited[count++] = j;
    }
  poolLock.unlock();

  // Step 4. Start them; the release publishes the split point
  const bool sleeping = pool.useSleepingThreads.load(std::memory_order_relaxed);
  mt.state.store(Assigned, std::memory_order_relaxed);
  for (int k = 0; k < count; ++k) {
    pool.threads[recruited[k]].state.store(Assigned, std::memory_order_release);
    if (sleeping) wakeThread(pool, recruited[k]);
  }

  // Step 5. The master works in its own split point like a slave
  idleLoop(mt, &sp);

  // Step 6. Results
  poolLock.lock();
  alpha = sp.alpha.load(std::memory_order_relaxed);
  bestValue = sp.bestValue.load(std::memory_order_relaxed);
  bestMove = sp.bestMove;
  mt.activeSplitPoints.store(used, std::memory_order_relaxed);
  mt.splitPoint.store(sp.parent, std::memory_order_relaxed);
  return true;
}

void idleLoop(ThreadSlot& t, SplitPoint* waitSp) {
  Searcher& searcher = *t.searcher;
  ThreadPool& pool = searcher.pool;
  const int id = t.id;
  int64_t lastPoll = id == 0 ? monotonicMs() : 0;

  while (!pool.shuttingDown.load(std::memory_order_acquire)) {
    // Step 1. Sleep while this thread takes no part in the search, or while
    // it is idle and idle threads sleep
    while (id >= activeThreadCount(pool) || t.state.load(std::memory_order_acquire) == Starting ||
           (pool.useSleepingThreads.load(std::memory_order_relaxed) &&
            t.state.load(std::memory_order_acquire) == Idle)) {
      if (t.state.load(std::memory_order_relaxed) == Starting)
        t.state.store(Idle, std::memory_order_release);
      std::unique_lock<std::mutex> held(t.sleepLock);
      if ((waitSp && allSlavesGone(pool, waitSp)) || pool.shuttingDown.load(std::memory_order_acquire))
        break;
      if (id >= activeThreadCount(pool) || t.state.load(std::memory_order_acquire) == Idle) {
        if (id == 0 && waitSp) {
          // The main thread keeps answering "stop" while it waits
          if (!t.sleepEvent.waitFor(held, WaitingPollMs)) {
            held.unlock();
            pollSearch(searcher);
            lastPoll = monotonicMs();
          }
        } else
          t.sleepEvent.wait(held);
      }
    }

    // Step 2. Join the split point this thread was assigned to
    if (t.state.load(std::memory_order_acquire) == Assigned) {
      t.state.store(Busy, std::memory_order_relaxed);
      SplitPoint* sp = t.splitPoint.load(std::memory_order_relaxed);
      // Once this thread has left, the master may reuse the record at once.
      const int master = sp->master;
      searchAtSplitPoint(t, sp);
      // Sequentially consistent, as are the slave's leaving and the master's
      // test for it: either the master sees this thread gone or this thread
      // sees the master idle and wakes it, never neither.
      t.state.store(Idle);
      if (pool.useSleepingThreads.load(std::memory_order_relaxed) && id != master &&
          pool.threads[master].state.load() == Idle)
        wakeThread(pool, master);
    }

    // Step 3. A master returns once every slave has left; taking the lock
    // once lets the last one finish its critical section first
    if (waitSp && allSlavesGone(pool, waitSp)) {
      waitSp->lock.lock();
      waitSp->lock.unlock();
      t.state.store(Busy, std::memory_order_relaxed);
      return;
    }

    if (id == 0 && waitSp) {
      int64_t now = monotonicMs();
      if (now - lastPoll >= WaitingPollMs) {
        pollSearch(searcher);
        lastPoll = now;
      }
    }
    spinPause();
  }
  t.state.store(Ended, std::memory_order_release);
}
