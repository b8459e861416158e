// The search's node count: the moves the search threads make, each thread
// counting its own, and a node limit shared out among them in small draws so
// that a limited search stops close to its limit however many threads run.
#pragma once

#include <cstdint>

#include "search/threads.h"

// At the start of every search: all counts 0; `limit` nodes in all (0 for
// no limit) for the given number of threads.
void beginNodeCount(int64_t limit, int threads);
// The nodes of every thread in the current (or last) search.
uint64_t searchedNodes();
// A thread whose share of the limit is used up draws the next one; once the
// limit is all drawn, it stops the search when all threads together reach it.
void drawNodeQuota(ThreadSlot& t);

// Called by the search for every move it makes.
inline void countNode(int threadId) {
  ThreadSlot& t = Pool.threads[threadId];
  const uint64_t n = t.nodes.load(std::memory_order_relaxed) + 1;
  t.nodes.store(n, std::memory_order_relaxed);
  if (n > t.nodeQuota.load(std::memory_order_relaxed)) drawNodeQuota(t);
}
