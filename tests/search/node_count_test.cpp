// The node count and the node limit: one thread stops at the limit, several
// threads drawing shares of it stop close to it, and no limit never stops.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "search/control.h"
#include "search/node_count.h"
#include "search/searcher.h"
#include "test_tables.h"

namespace {

class NodeCount : public ::testing::Test {
 protected:
  void SetUp() override {
    initProgramTables();
    searcher = std::make_unique<Searcher>();
  }
  bool stopped() const { return isStopRequested(searcher->search); }
  ThreadSlot& thread(int i) { return searcher->pool.threads[i]; }
  uint64_t countUntilStopped(int threads, uint64_t most, unsigned seed);

  std::unique_ptr<Searcher> searcher;
};

// Counts nodes for random threads among the first `threads` until the
// search is stopped or `most` nodes are counted; returns the total.
uint64_t NodeCount::countUntilStopped(int threads, uint64_t most, unsigned seed) {
  std::mt19937 random(seed);
  uint64_t counted = 0;
  while (!stopped() && counted < most) {
    countNode(thread(random() % static_cast<unsigned>(threads)));
    ++counted;
  }
  return counted;
}

TEST_F(NodeCount, OneThreadStopsAtTheLimit) {
  for (int64_t limit : {1, 2, 500, 20000, 1000003}) {
    requestStop(searcher->search, false);
    beginNodeCount(*searcher, limit, 1);
    for (int64_t i = 1; i < limit; ++i) countNode(thread(0));
    EXPECT_FALSE(stopped()) << limit;
    countNode(thread(0));
    EXPECT_TRUE(stopped()) << limit;
    EXPECT_EQ(searchedNodes(searcher->pool), uint64_t(limit));
  }
  requestStop(searcher->search, false);
}

TEST_F(NodeCount, SeveralThreadsStopCloseToTheLimit) {
  struct Case {
    int64_t limit;
    int threads;
  } cases[] = {{20000, 4}, {20000, 15}, {80000, 8}, {1000000, 32}, {300, 8}};
  for (const Case& c : cases) {
    requestStop(searcher->search, false);
    beginNodeCount(*searcher, c.limit, c.threads);
    uint64_t counted = countUntilStopped(c.threads, 2 * uint64_t(c.limit), 7);
    EXPECT_TRUE(stopped());
    EXPECT_EQ(searchedNodes(searcher->pool), counted);
    // Racing threads may each count one node past the limit.
    EXPECT_GE(int64_t(counted), c.limit) << c.limit << " " << c.threads;
    EXPECT_LE(int64_t(counted), c.limit + c.threads) << c.limit << " " << c.threads;
  }
  requestStop(searcher->search, false);
}

TEST_F(NodeCount, NoLimitNeverStops) {
  requestStop(searcher->search, false);
  beginNodeCount(*searcher, 0, 8);
  EXPECT_EQ(countUntilStopped(8, 200000, 3), 200000u);
  EXPECT_FALSE(stopped());
  EXPECT_EQ(searchedNodes(searcher->pool), 200000u);
  // A limit below zero stops at the first node, as the old poll did.
  beginNodeCount(*searcher, -5, 1);
  countNode(thread(0));
  EXPECT_TRUE(stopped());
  requestStop(searcher->search, false);
}

}  // namespace
