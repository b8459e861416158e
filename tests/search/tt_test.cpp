// Transposition table sizing, probing and replacement.
#include <gtest/gtest.h>

#include "sanitized.h"
#include "search/tt.h"

namespace {
// Keys that share a cluster (same low bits) and differ in their upper half.
Key keyInCluster(uint32_t low, uint32_t high) { return (Key(high) << 32) | low; }
}  // namespace

TEST(TranspositionTable, Sizing) {
  TranspositionTable tt;
  struct Case {
    int mb;
    uint64_t clusters;
  } cases[] = {{4, 65536}, {5, 65536}, {7, 65536}, {8, 131072}, {32, 524288}, {100, 1048576}};
  for (const Case& c : cases) {
    tt.setSize(c.mb);
    EXPECT_EQ(tt.clusterCount(), c.clusters) << c.mb;
  }
  // The same size keeps the contents; a different size discards them.
  tt.setSize(32);
  Key k = keyInCluster(7, 0x1234);
  tt.store(k, 10, BOUND_EXACT, 8, makeMove(E2, E4), 5, 0);
  tt.setSize(32);
  TranspositionEntry e;
  EXPECT_TRUE(tt.probe(k, e));
  tt.setSize(64);
  tt.setSize(32);
  EXPECT_FALSE(tt.probe(k, e));
}

// Both the small-table and the huge-page allocation hand back empty slots.
TEST(TranspositionTable, FreshStorageIsEmpty) {
  for (int mb : {1, 2, 16}) {
    TranspositionTable tt;
    tt.setSize(mb);
    for (uint32_t low : {0u, 1u, 4095u, uint32_t(tt.clusterCount() - 1)})
      for (int i = 0; i < 4; ++i) {
        TranspositionEntry e = tt.entryAt(keyInCluster(low, 0), i);
        EXPECT_EQ(e.key32, 0u);
        EXPECT_EQ(e.move, 0);
        EXPECT_EQ(e.depth, 0);
        EXPECT_EQ(e.generation, 0);
      }
  }
}

// A table large enough to be cleared by several threads, with a count that
// does not divide the clusters: every share, its edges included, is emptied.
TEST(TranspositionTable, ParallelClearEmptiesEveryShare) {
  TranspositionTable tt;
  tt.setSize(128, 3);
  const uint32_t n = static_cast<uint32_t>(tt.clusterCount());
  ASSERT_EQ(n, 1u << 21);
  const uint32_t share = (n + 2) / 3;
  const uint32_t lows[] = {0, share - 1, share, 2 * share - 1, 2 * share, n - 1};
  for (uint32_t low : lows) tt.store(keyInCluster(low, 0x77), 1, BOUND_EXACT, 1, NoMove, 0, 0);
  tt.clear(3);
  for (uint32_t low : lows) {
    TranspositionEntry e;
    EXPECT_FALSE(tt.probe(keyInCluster(low, 0x77), e)) << low;
  }
}

TEST(TranspositionTable, StoreKeepsOrErasesTheMove) {
  TranspositionTable tt;
  tt.setSize(4);
  Key k = keyInCluster(99, 0xABCD);
  tt.store(k, 10, BOUND_LOWER, 8, makeMove(E2, E4), 5, 0);
  tt.store(k, 20, BOUND_UPPER, 10, NoMove, 6, 0);
  TranspositionEntry e;
  ASSERT_TRUE(tt.probe(k, e));
  EXPECT_EQ(e.move, makeMove(E2, E4));  // same generation: the move survives
  EXPECT_EQ(e.value, 20);
  EXPECT_EQ(e.depth, 10);
  tt.newSearch();
  tt.store(k, 30, BOUND_UPPER, 10, NoMove, 6, 0);
  ASSERT_TRUE(tt.probe(k, e));
  EXPECT_EQ(e.move, 0);  // older generation: erased
  EXPECT_EQ(e.staticEval, 6);
  tt.clear();
  EXPECT_FALSE(tt.probe(k, e));
}

TEST(TranspositionTable, Replacement) {
  TranspositionTable tt;
  tt.setSize(4);
  // A full cluster of the current generation: the shallowest goes.
  int depths[] = {10, 12, 30, 4};
  for (int i = 0; i < 4; ++i) tt.store(keyInCluster(5, 100 + i), 0, BOUND_LOWER, depths[i], 0, 0, 0);
  tt.store(keyInCluster(5, 200), 0, BOUND_LOWER, 20, 0, 0, 0);
  EXPECT_EQ(tt.entryAt(keyInCluster(5, 0), 3).key32, 200u);

  // An older non-exact entry loses even when it is the deepest.
  TranspositionTable t2;
  t2.setSize(4);
  int depths2[] = {10, 12, 30, 4};
  for (int i = 0; i < 4; ++i)
    t2.store(keyInCluster(6, 100 + i), 0, i == 2 ? BOUND_UPPER : BOUND_LOWER, depths2[i], 0, 0, 0);
  t2.newSearch();
  for (int i : {0, 1, 3}) t2.store(keyInCluster(6, 100 + i), 0, BOUND_LOWER, depths2[i], 0, 0, 0);
  t2.store(keyInCluster(6, 200), 0, BOUND_LOWER, 20, 0, 0, 0);
  EXPECT_EQ(t2.entryAt(keyInCluster(6, 0), 2).key32, 200u);
  for (int i = 0; i < 256; ++i) t2.newSearch();
  // 256 searches later the generation value repeats.
  EXPECT_EQ(t2.generation(), 1u);
}

#ifndef KESTRUN_SANITIZED
#include <sys/resource.h>

namespace {
void allocateWithLittleMemory() {
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 512u << 20;
  setrlimit(RLIMIT_AS, &limit);
  TranspositionTable tt;
  tt.setSize(8192);
}
}  // namespace

TEST(TranspositionTableDeathTest, MemoryThatCannotBeObtainedEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(allocateWithLittleMemory(), ::testing::ExitedWithCode(1),
              "Failed to allocate 8192 MB for transposition table.\n");
}
#endif
