// The search's node count: the moves the search threads make, each thread
// counting its own, and a node limit shared out among them in small draws so
// that a limited search stops close to its limit however many threads run.
// Beside it, the selective depth: the deepest ply each thread reaches.
#pragma once

#include <cstdint>

#include "search/threads.h"

// At the start of every search: all counts 0; `limit` nodes in all (0 for
// no limit) for the given number of threads.
void beginNodeCount(Searcher& searcher, int64_t limit, int threads);
// The nodes of every thread in the current (or last) search.
uint64_t searchedNodes(const ThreadPool& pool);
// A thread whose share of the limit is used up draws the next one; once the
// limit is all drawn, it stops the search when all threads together reach it.
void drawNodeQuota(ThreadSlot& t);

// Called by the search for every move it makes.
inline void countNode(ThreadSlot& t) {
  const uint64_t n = t.nodes.load(std::memory_order_relaxed) + 1;
  t.nodes.store(n, std::memory_order_relaxed);
  if (n > t.nodeQuota.load(std::memory_order_relaxed)) drawNodeQuota(t);
}

// At the start of every iteration of the main worker, for every thread.
void beginSelectiveDepth(ThreadPool& pool);
// Plies from the root to the deepest node any thread reached since the main
// worker's iteration began, quiescence included.
int selectiveDepth(const ThreadPool& pool);

// Called by the search at every node with the node's ply.
inline void noteNodePly(ThreadSlot& t, int ply) {
  std::atomic<int32_t>& deepest = t.deepestPly;
  if (ply > deepest.load(std::memory_order_relaxed)) deepest.store(ply, std::memory_order_relaxed);
}
