// The node count and the node limit: one thread stops at the limit, several
// threads drawing shares of it stop close to it, and no limit never stops.
#include <gtest/gtest.h>

#include <random>

#include "search/control.h"
#include "search/node_count.h"

namespace {

// Counts nodes for random threads among the first `threads` until the
// search is stopped or `most` nodes are counted; returns the total.
uint64_t countUntilStopped(int threads, uint64_t most, unsigned seed) {
  std::mt19937 random(seed);
  uint64_t counted = 0;
  while (!isStopRequested() && counted < most) {
    countNode(static_cast<int>(random() % static_cast<unsigned>(threads)));
    ++counted;
  }
  return counted;
}

TEST(NodeCount, OneThreadStopsAtTheLimit) {
  for (int64_t limit : {1, 2, 500, 20000, 1000003}) {
    requestStop(false);
    beginNodeCount(limit, 1);
    for (int64_t i = 1; i < limit; ++i) countNode(0);
    EXPECT_FALSE(isStopRequested()) << limit;
    countNode(0);
    EXPECT_TRUE(isStopRequested()) << limit;
    EXPECT_EQ(searchedNodes(), uint64_t(limit));
  }
  requestStop(false);
}

TEST(NodeCount, SeveralThreadsStopCloseToTheLimit) {
  struct Case {
    int64_t limit;
    int threads;
  } cases[] = {{20000, 4}, {20000, 15}, {80000, 8}, {1000000, 32}, {300, 8}};
  for (const Case& c : cases) {
    requestStop(false);
    beginNodeCount(c.limit, c.threads);
    uint64_t counted = countUntilStopped(c.threads, 2 * uint64_t(c.limit), 7);
    EXPECT_TRUE(isStopRequested());
    EXPECT_EQ(searchedNodes(), counted);
    // Racing threads may each count one node past the limit.
    EXPECT_GE(int64_t(counted), c.limit) << c.limit << " " << c.threads;
    EXPECT_LE(int64_t(counted), c.limit + c.threads) << c.limit << " " << c.threads;
  }
  requestStop(false);
}

TEST(NodeCount, NoLimitNeverStops) {
  requestStop(false);
  beginNodeCount(0, 8);
  EXPECT_EQ(countUntilStopped(8, 200000, 3), 200000u);
  EXPECT_FALSE(isStopRequested());
  EXPECT_EQ(searchedNodes(), 200000u);
  // A limit below zero stops at the first node, as the old poll did.
  beginNodeCount(-5, 1);
  countNode(0);
  EXPECT_TRUE(isStopRequested());
  requestStop(false);
}

}  // namespace
