#include "search/node_count.h"

#include <algorithm>
#include <atomic>

#include "search/control.h"
#include "search/searcher.h"

namespace {

constexpr uint64_t Unlimited = UINT64_MAX;

}  // namespace

void beginNodeCount(Searcher& searcher, int64_t limit, int threads) {
  SearchState& search = searcher.search;
  for (ThreadSlot& t : searcher.pool.threads) {
    t.nodes.store(0, std::memory_order_relaxed);
    t.nodeQuota.store(limit != 0 ? 0 : Unlimited, std::memory_order_relaxed);
  }
  search.nodesLeft.store(limit, std::memory_order_relaxed);
  search.nodeLimit = limit;
  // Larger draws touch the shared counter less often; smaller ones make the
  // last phase, where every node reads all the counts, shorter.
  search.drawSize = std::clamp<int64_t>(limit / (64 * std::max(threads, 1)), 1, 256);
}

uint64_t searchedNodes(const ThreadPool& pool) {
  uint64_t sum = 0;
  for (const ThreadSlot& t : pool.threads) sum += t.nodes.load(std::memory_order_relaxed);
  return sum;
}

void drawNodeQuota(ThreadSlot& t) {
  SearchState& search = t.searcher->search;
  ThreadPool& pool = t.searcher->pool;
  if (search.nodesLeft.load(std::memory_order_relaxed) > 0) {
    const int64_t before = search.nodesLeft.fetch_sub(search.drawSize, std::memory_order_relaxed);
    if (before > search.drawSize) {
      t.nodeQuota.store(t.nodeQuota.load(std::memory_order_relaxed) + search.drawSize,
                        std::memory_order_relaxed);
      return;
    }
    // The thread whose draw empties the pool sends every thread, itself
    // included, to the test below at its next node: the unused rest of
    // their draws must not be spent past the limit.
    if (before > 0)
      for (ThreadSlot& other : pool.threads) other.nodeQuota.store(0, std::memory_order_relaxed);
  }
  // Each node is now weighed against the sum of every thread's count.
  if (int64_t(searchedNodes(pool)) >= search.nodeLimit) {
    t.nodeQuota.store(Unlimited, std::memory_order_relaxed);
    requestStop(search, true);
  } else
    t.nodeQuota.store(t.nodes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void beginSelectiveDepth(ThreadPool& pool) {
  for (ThreadSlot& t : pool.threads) t.deepestPly.store(0, std::memory_order_relaxed);
}

int selectiveDepth(const ThreadPool& pool) {
  int32_t deepest = 0;
  for (const ThreadSlot& t : pool.threads)
    deepest = std::max(deepest, t.deepestPly.load(std::memory_order_relaxed));
  return std::max(deepest - 1, 0);  // the root's ply is 1
}
