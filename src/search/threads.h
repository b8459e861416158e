// The thread pool of the parallel search, one per engine. Thread 0 is the
// main thread (the one that calls the search); a worker starts the first
// time a search asks for it and lives until the engine ends. A node deep
// enough may become a split point: its remaining moves are then searched by
// the master and the idle threads it recruits, each on its own copy of the
// position.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "board/position.h"
#include "eval/eval_tables.h"
#include "movegen/history.h"
#include "nnue/evaluator.h"
#include "search/correction.h"
#include "search/platform.h"
#include "search/plystate.h"

class MoveSelector;
struct Searcher;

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
  // The master's net sums at the node, which every thread here starts from;
  // null when the search does not use the net.
  const int16_t* netSums;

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
  // evicting the fields above from the other threads' caches. The owner's
  // evaluation caches and its index, read at every node, share the line.
  alignas(64) std::atomic<uint64_t> nodes;
  std::atomic<uint64_t> nodeQuota;
  std::atomic<int32_t> deepestPly;
  int id;              // its place in the pool; 0 is the main thread
  Searcher* searcher;  // the engine whose search this thread works for

  // What this thread keeps while it searches: its evaluation state (caches
  // and weights, and the learned evaluation's accumulators, which follow
  // every move it makes while the search uses the net), its move-ordering
  // histories and its corrections of the static value.
  EvalTables evalTables;
  nnue::Evaluator net;
  bool useNet = false;  // "Use NNUE" of the current search
  HistoryTable history;
  CorrectionHistory correction;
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
  int startedThreads = 1;  // the main thread and the workers started so far
  ThreadSlot threads[MaxThreads];
};

// The thread options; the defaults are those of the UCI options on a
// machine with one processor.
struct ThreadOptions {
  int threads = 1;                  // "Threads", 1..MaxThreads
  int minimumSplitDepth = 4;        // "Minimum Split Depth", in plies
  int maxThreadsPerSplitPoint = 5;  // "Maximum Number of Threads per Split Point"
  bool useSleepingThreads = false;  // "Use Sleeping Threads"

  bool operator==(const ThreadOptions&) const = default;
};

// The slots' fixed fields, the main thread's tables; no worker starts yet.
void initThreads(ThreadPool& pool, Searcher& searcher);
// Ends and joins every worker started.
void shutdownThreads(ThreadPool& pool);
void readThreadOptions(ThreadPool& pool, const ThreadOptions& options);
// Starts the workers up to activeThreads that have not run yet and
// allocates the tables of every active thread.
void startActiveThreads(ThreadPool& pool);
void wakeThread(ThreadPool& pool, int i);

// Search start: thread options read, threads started and woken.
void wakeSearchThreads(ThreadPool& pool, const ThreadOptions& options);
// Search end: only the main thread stays active; the workers fall asleep.
inline void parkSearchThreads(ThreadPool& pool) {
  pool.activeThreads.store(1, std::memory_order_relaxed);
}

inline int activeThreadCount(const ThreadPool& pool) {
  return pool.activeThreads.load(std::memory_order_relaxed);
}
inline Depth minimumSplitDepth(const ThreadPool& pool) {
  return pool.minimumSplitDepth.load(std::memory_order_relaxed);
}

// Idle, and either without split points of its own or waiting at one in
// which `master` works as a slave: helping there cannot deadlock.
inline bool isAvailableTo(const ThreadPool& pool, int i, int master) {
  const ThreadSlot& t = pool.threads[i];
  if (t.state.load(std::memory_order_relaxed) != Idle) return false;
  int n = t.activeSplitPoints.load(std::memory_order_relaxed);
  return n == 0 || t.splitPoints[n - 1].slaves[master].load(std::memory_order_relaxed);
}

inline bool availableThreadExists(const ThreadPool& pool, int master) {
  const int active = activeThreadCount(pool);
  for (int i = 0; i < active; ++i)
    if (i != master && isAvailableTo(pool, i, master)) return true;
  return false;
}

// A split point in the thread's chain has been cut off.
inline bool cutoffAtSplitPoint(const ThreadSlot& thread) {
  for (const SplitPoint* sp = thread.splitPoint.load(std::memory_order_relaxed); sp;
       sp = sp->parent)
    if (sp->cutoff.load(std::memory_order_relaxed)) return true;
  return false;
}

// Hands the node's remaining moves to idle threads and searches them with
// them; alpha, bestValue and bestMove come back updated. Returns false, with
// nothing changed, when no thread could be recruited.
bool split(ThreadSlot& master, Position& pos, PlyState* ss, Value& alpha, Value beta,
           Value& bestValue, Move& bestMove, Depth depth, Move threatMove, int moveCount,
           MoveSelector& picker, bool pvNode);

// The body of every worker (waitSp null) and of a master inside split.
void idleLoop(ThreadSlot& thread, SplitPoint* waitSp);
