#include "search/node_count.h"

#include <algorithm>
#include <atomic>

#include "search/control.h"

namespace {

constexpr uint64_t Unlimited = UINT64_MAX;

// Nodes of the limit not yet drawn by any thread; its own line, as every
// thread draws from it.
alignas(64) std::atomic<int64_t> nodesLeft{0};
int64_t nodeLimit = 0;
int64_t drawSize = 1;

}  // namespace

void beginNodeCount(int64_t limit, int threads) {
  for (ThreadSlot& t : Pool.threads) {
    t.nodes.store(0, std::memory_order_relaxed);
    t.nodeQuota.store(limit != 0 ? 0 : Unlimited, std::memory_order_relaxed);
  }
  nodesLeft.store(limit, std::memory_order_relaxed);
  nodeLimit = limit;
  // Larger draws touch the shared counter less often; smaller ones make the
  // last phase, where every node reads all the counts, shorter.
  drawSize = std::clamp<int64_t>(limit / (64 * std::max(threads, 1)), 1, 256);
}

uint64_t searchedNodes() {
  uint64_t sum = 0;
  for (const ThreadSlot& t : Pool.threads) sum += t.nodes.load(std::memory_order_relaxed);
  return sum;
}

void drawNodeQuota(ThreadSlot& t) {
  if (nodesLeft.load(std::memory_order_relaxed) > 0) {
    const int64_t before = nodesLeft.fetch_sub(drawSize, std::memory_order_relaxed);
    if (before > drawSize) {
      t.nodeQuota.store(t.nodeQuota.load(std::memory_order_relaxed) + drawSize,
                        std::memory_order_relaxed);
      return;
    }
    // The thread whose draw empties the pool sends every thread, itself
    // included, to the test below at its next node: the unused rest of
    // their draws must not be spent past the limit.
    if (before > 0)
      for (ThreadSlot& other : Pool.threads) other.nodeQuota.store(0, std::memory_order_relaxed);
  }
  // Each node is now weighed against the sum of every thread's count.
  if (int64_t(searchedNodes()) >= nodeLimit) {
    t.nodeQuota.store(Unlimited, std::memory_order_relaxed);
    requestStop(true);
  } else
    t.nodeQuota.store(t.nodes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void beginSelectiveDepth() {
  for (ThreadSlot& t : Pool.threads) t.deepestPly.store(0, std::memory_order_relaxed);
}

int selectiveDepth() {
  int32_t deepest = 0;
  for (const ThreadSlot& t : Pool.threads)
    deepest = std::max(deepest, t.deepestPly.load(std::memory_order_relaxed));
  return std::max(deepest - 1, 0);  // the root's ply is 1
}
