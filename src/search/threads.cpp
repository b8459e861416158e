#include "search/threads.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "search/control.h"
#include "search/split_search.h"
#include "shell/services.h"

namespace {

// Storage whose destructor never runs (see Pool).
union PoolStorage {
  PoolStorage() : pool() {}
  ~PoolStorage() {}
  ThreadPool pool;
};
PoolStorage storage;

// How often the main thread, while it waits at a split point, looks at the
// input and the clock: the nodes it would otherwise count do not happen.
constexpr int WaitingPollMs = 1;

void* workerMain(void* arg) {
  idleLoop(static_cast<int>(reinterpret_cast<intptr_t>(arg)), nullptr);
  return nullptr;
}

bool allSlavesGone(const SplitPoint* sp) {
  const int active = activeThreadCount();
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
  for (int k = -2; k <= 2; ++k) stack[index + k] = masterSs[k];
  PlyState* ss = stack + index;
  ss->splitPoint = sp;
  const Value alpha = sp->alpha.load(std::memory_order_relaxed);
  if (sp->pvNode)
    searchSplitPoint<PV>(thread, pos, ss, alpha, sp->beta, sp->depth);
  else
    searchSplitPoint<NonPV>(thread, pos, ss, alpha, sp->beta, sp->depth);
}

}  // namespace

ThreadPool& Pool = storage.pool;

void readThreadOptions(const ThreadOptions& options) {
  Pool.maxThreadsPerSplitPoint.store(clamped(options.maxThreadsPerSplitPoint, 1, MaxThreads),
                                     std::memory_order_relaxed);
  Pool.minimumSplitDepth.store(OnePly * options.minimumSplitDepth, std::memory_order_relaxed);
  Pool.useSleepingThreads.store(options.useSleepingThreads, std::memory_order_relaxed);
  Pool.activeThreads.store(clamped(options.threads, 1, MaxThreads), std::memory_order_relaxed);
}

void allocateThreadTables() {
  const int active = activeThreadCount();
  // Tables once allocated are kept; asking again costs nothing.
  for (int i = 0; i < active; ++i) Pool.threads[i].evalTables.allocate();
}

void wakeThread(int i) {
  ThreadSlot& t = Pool.threads[i];
  std::unique_lock<std::mutex> held(t.sleepLock);
  t.sleepEvent.signal(held);
}

void wakeSearchThreads(const ThreadOptions& options) {
  readThreadOptions(options);
  allocateThreadTables();
  const int active = activeThreadCount();
  for (int i = 0; i < active; ++i) wakeThread(i);
}

void initThreads() {
  Pool.shuttingDown.store(false);
  Pool.activeThreads.store(1);
  for (int i = 0; i < MaxThreads; ++i) Pool.threads[i].id = i;
  Pool.threads[0].state.store(Busy);
  allocateThreadTables();

  // The threads start side by side; waiting for each before creating the
  // next would add up their start-up times.
  for (int i = 1; i < MaxThreads; ++i) {
    ThreadSlot& t = Pool.threads[i];
    t.state.store(Starting);
    if (!startThread(t.handle, workerMain, reinterpret_cast<void*>(static_cast<intptr_t>(i)))) {
      sendOutput("Failed to create thread number " + std::to_string(i) + "\n");
      std::exit(1);
    }
  }
  for (int i = 1; i < MaxThreads; ++i)
    while (Pool.threads[i].state.load(std::memory_order_acquire) == Starting) spinPause();
}

void shutdownThreads() {
  Pool.shuttingDown.store(true);
  for (int i = 1; i < MaxThreads; ++i) {
    ThreadSlot& t = Pool.threads[i];
    wakeThread(i);
    while (t.state.load(std::memory_order_acquire) != Ended) spinPause();
    joinThread(t.handle);
  }
}

bool split(ThreadSlot& mt, Position& pos, PlyState* ss, Value& alpha, Value beta, Value& bestValue,
           Move& bestMove, Depth depth, Move threatMove, int moveCount, MoveSelector& picker,
           bool pvNode) {
  const int master = mt.id;
  const int active = activeThreadCount();

  // Step 1. Under the pool's lock the availability is certain
  std::unique_lock<SpinLock> poolLock(Pool.lock);
  const int used = mt.activeSplitPoints.load(std::memory_order_relaxed);
  if (used == MaxActiveSplitPoints || !availableThreadExists(master)) return false;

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
  sp.bestMove = bestMove;
  sp.masterPlyState = ss;
  sp.picker = &picker;
  sp.moveCount = moveCount;
  for (int j = 0; j < active; ++j) sp.slaves[j].store(false, std::memory_order_relaxed);
  mt.splitPoint.store(&sp, std::memory_order_relaxed);

  // Step 3. Recruit
  int recruited[MaxThreads];
  int count = 0;
  const int limit = Pool.maxThreadsPerSplitPoint.load(std::memory_order_relaxed);
  for (int j = 0; j < active && count + 1 < limit; ++j)
    if (j != master && isAvailableTo(j, master)) {
      Pool.threads[j].state.store(Reserved, std::memory_order_relaxed);
      Pool.threads[j].splitPoint.store(&sp, std::memory_order_relaxed);
      sp.slaves[j].store(true, std::memory_order_relaxed);
      recruited[count++] = j;
    }
  poolLock.unlock();

  // Step 4. Start them; the release publishes the split point
  const bool sleeping = Pool.useSleepingThreads.load(std::memory_order_relaxed);
  mt.state.store(Assigned, std::memory_order_relaxed);
  for (int k = 0; k < count; ++k) {
    Pool.threads[recruited[k]].state.store(Assigned, std::memory_order_release);
    if (sleeping) wakeThread(recruited[k]);
  }

  // Step 5. The master works in its own split point like a slave
  idleLoop(master, &sp);

  // Step 6. Results
  poolLock.lock();
  alpha = sp.alpha.load(std::memory_order_relaxed);
  bestValue = sp.bestValue.load(std::memory_order_relaxed);
  bestMove = sp.bestMove;
  mt.activeSplitPoints.store(used, std::memory_order_relaxed);
  mt.splitPoint.store(sp.parent, std::memory_order_relaxed);
  return true;
}

void idleLoop(int id, SplitPoint* waitSp) {
  ThreadSlot& t = Pool.threads[id];
  int64_t lastPoll = id == 0 ? monotonicMs() : 0;

  while (!Pool.shuttingDown.load(std::memory_order_acquire)) {
    // Step 1. Sleep while this thread takes no part in the search, or while
    // it is idle and idle threads sleep
    while (id >= activeThreadCount() || t.state.load(std::memory_order_acquire) == Starting ||
           (Pool.useSleepingThreads.load(std::memory_order_relaxed) &&
            t.state.load(std::memory_order_acquire) == Idle)) {
      if (t.state.load(std::memory_order_relaxed) == Starting)
        t.state.store(Idle, std::memory_order_release);
      std::unique_lock<std::mutex> held(t.sleepLock);
      if ((waitSp && allSlavesGone(waitSp)) || Pool.shuttingDown.load(std::memory_order_acquire))
        break;
      if (id >= activeThreadCount() || t.state.load(std::memory_order_acquire) == Idle) {
        if (id == 0 && waitSp) {
          // The main thread keeps answering "stop" while it waits
          if (!t.sleepEvent.waitFor(held, WaitingPollMs)) {
            held.unlock();
            pollSearch();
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
      if (Pool.useSleepingThreads.load(std::memory_order_relaxed) && id != master &&
          Pool.threads[master].state.load() == Idle)
        wakeThread(master);
    }

    // Step 3. A master returns once every slave has left; taking the lock
    // once lets the last one finish its critical section first
    if (waitSp && allSlavesGone(waitSp)) {
      waitSp->lock.lock();
      waitSp->lock.unlock();
      t.state.store(Busy, std::memory_order_relaxed);
      return;
    }

    if (id == 0 && waitSp) {
      int64_t now = monotonicMs();
      if (now - lastPoll >= WaitingPollMs) {
        pollSearch();
        lastPoll = now;
      }
    }
    spinPause();
  }
  t.state.store(Ended, std::memory_order_release);
}
