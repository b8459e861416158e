// The thread pool of the parallel search. Thread 0 is the main thread; 31
// workers live from start-up to shutdown. A node deep enough may become a
// split point: its remaining moves are then searched by the master and the
// idle threads it recruits, each on its own copy of the position.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "board/position.h"
#include "search/platform.h"
#include "search/plystate.h"

class MoveSelector;

constexpr int MaxThreads = 32;
constexpr int MaxActiveSplitPoints = 8;

enum ThreadState : int32_t { Starting, Busy, Idle, Reserved, Assigned, Ended };

// Fields above `lock` are written by the master before any slave joins and
// then only read. Of the rest, the lock guards every change; alpha,
// bestValue, cutoff and slaves are also read without it (stale values only
// delay a decision that is checked again later).
struct alignas(64) SplitPoint {
  SplitPoint* parent;  // the master's previous split point
  const Position* position;
  Depth depth;
  bool pvNode;
  Value beta;
  int master;
  Move threatMove;
  MoveSelector* picker;
  PlyState* masterPlyState;  // its pv buffer receives the line at PV nodes

  // The fields that change under the lock share its cache line; the cutoff
  // flag, read at every node below, and the slave marks, which a waiting
  // master reads while it spins, have lines of their own.
  alignas(64) SpinLock lock;
  std::atomic<Value> alpha;
  std::atomic<Value> bestValue;
  Move bestMove;
  int moveCount;
  alignas(64) std::atomic<bool> cutoff;
  alignas(64) std::atomic<bool> slaves[MaxThreads];  // the master is not marked
};

struct alignas(64) ThreadSlot {
  std::mutex sleepLock;
  AutoResetEvent sleepEvent;  // guarded by sleepLock
  std::atomic<int32_t> state;
  // For an Assigned thread the split point to join; for a master the head of
  // its chain of active split points.
  std::atomic<SplitPoint*> splitPoint;
  std::atomic<int32_t> activeSplitPoints;
  SplitPoint splitPoints[MaxActiveSplitPoints];
  ThreadHandle handle;
  // The moves this thread has made in the current search, the count up to
  // which its share of a node limit reaches, and the ply of the deepest node
  // it has reached in the current iteration. Only the owner writes them
  // during a search, at every node: a line of their own keeps that from
  // evicting the fields above from the other threads' caches.
  alignas(64) std::atomic<uint64_t> nodes;
  std::atomic<uint64_t> nodeQuota;
  std::atomic<int32_t> deepestPly;
};

struct ThreadPool {
  // One recruiter at a time; alone on its line, as the fields below are read
  // at every node.
  alignas(64) SpinLock lock;
  // The options below change only between searches, while the workers that
  // read them may still be spinning.
  alignas(64) std::atomic<Depth> minimumSplitDepth;
  std::atomic<int32_t> maxThreadsPerSplitPoint;
  std::atomic<bool> useSleepingThreads;
  std::atomic<int32_t> activeThreads;  // "Threads" during a search, 1 between searches
  std::atomic<bool> shuttingDown;
  ThreadSlot threads[MaxThreads];
};

// Never destroyed: a worker may still sleep on its event when the process
// ends through exit().
extern ThreadPool& Pool;

void initThreads();
void shutdownThreads();
void readThreadOptions();
void allocateThreadTables();
void wakeThread(int i);

// Search start: thread options read, tables allocated, threads woken.
void wakeSearchThreads();
// Search end: only the main thread stays active; the workers fall asleep.
inline void parkSearchThreads() { Pool.activeThreads.store(1, std::memory_order_relaxed); }

inline int activeThreadCount() { return Pool.activeThreads.load(std::memory_order_relaxed); }
inline Depth minimumSplitDepth() { return Pool.minimumSplitDepth.load(std::memory_order_relaxed); }

// Idle, and either without split points of its own or waiting at one in
// which `master` works as a slave: helping there cannot deadlock.
inline bool isAvailableTo(int i, int master) {
  const ThreadSlot& t = Pool.threads[i];
  if (t.state.load(std::memory_order_relaxed) != Idle) return false;
  int n = t.activeSplitPoints.load(std::memory_order_relaxed);
  return n == 0 || t.splitPoints[n - 1].slaves[master].load(std::memory_order_relaxed);
}

inline bool availableThreadExists(int master) {
  const int active = activeThreadCount();
  for (int i = 0; i < active; ++i)
    if (i != master && isAvailableTo(i, master)) return true;
  return false;
}

// A split point in the thread's chain has been cut off.
inline bool cutoffAtSplitPoint(int threadId) {
  for (const SplitPoint* sp = Pool.threads[threadId].splitPoint.load(std::memory_order_relaxed);
       sp; sp = sp->parent)
    if (sp->cutoff.load(std::memory_order_relaxed)) return true;
  return false;
}

// Hands the node's remaining moves to idle threads and searches them with
// them; alpha, bestValue and bestMove come back updated. Returns false, with
// nothing changed, when no thread could be recruited.
bool split(Position& pos, PlyState* ss, Value& alpha, Value beta, Value& bestValue, Move& bestMove,
           Depth depth, Move threatMove, int moveCount, MoveSelector& picker, bool pvNode);

// The body of every worker (waitSp null) and of a master inside split.
void idleLoop(int threadId, SplitPoint* waitSp);
