// The node search called directly: early exits, transposition cutoffs and
// entries it must not trust.
#include <gtest/gtest.h>

#include <memory>

#include "eval/weights.h"
#include "movegen/validity.h"
#include "search/control.h"
#include "search/history.h"
#include "search/node_count.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"
#include "test_tables.h"

namespace {

// Calls searchNode and quiescence directly on the first thread slot and checks the returned value,
// the ply record at ss and the transposition entry. SetUp builds the state that both functions
// share: tables, limits, node count and ply records. A test then loads its position with
// setUp(fen), because entries are planted and probed under pos.key(). Most tests choose the window
// so that a wrong path would return a visibly different value.
class NodeSearchTest : public ::testing::Test {
 protected:
  // A searcher of its own, whose polls read nothing (its listener is silent).
  NodeSearchTest() : searcher((initProgramTables(), std::make_unique<Searcher>())) {}
  void SetUp() override {
    // No worker runs: the test searches on the main worker's tables itself.
    thread.evalTables.allocate();
    thread.history.allocate();
    tt.setSize(4);
    tt.newSearch();
    GoLimits limits;
    limits.maxDepth = 99;
    beginSearchControl(searcher->search, limits);
    // A limit of 0 means no limit, so counting nodes never stops these searches.
    beginNodeCount(*searcher, 0, 1);
    for (PlyState& s : records) s = PlyState{};
    // Starting two records in keeps ss - 1 and ss - 2 inside the array.
    ss = records + 2;
    (ss - 1)->eval = ValueNone;
    (ss + 0)->pv = line;
  }
  void setUp(const char* fen) { ASSERT_TRUE(pos.setFromFen(fen, false)) << fen; }

  std::unique_ptr<Searcher> searcher;
  // These references bind into *searcher, so searcher must stay declared before them: members are
  // initialised in declaration order.
  ThreadSlot& thread = searcher->pool.threads[0];
  TranspositionTable& tt = searcher->tt;
  Position pos;
  PlyState records[SearchStackSize];
  PlyState* ss = nullptr;
  Move line[MaxPly + 2];
};

const char* const Middlegame = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

TEST_F(NodeSearchTest, BeyondTheLastPlyTheValueIsADraw) {
  setUp(Middlegame);
  (ss - 1)->ply = MaxPly;  // this node is at ply MaxPly + 1
  EXPECT_EQ(searchNode<NonPV>(thread, pos, ss, -1, 0, 4), 0);
  EXPECT_EQ(searchNode<PV>(thread, pos, ss, -500, 500, 4), 0);
  EXPECT_EQ(quiescence<PV>(thread, pos, ss, -500, 500, DepthZero), 0);
}

TEST_F(NodeSearchTest, DrawByRuleComesBeforeTheTable) {
  setUp("8/8/4k3/8/8/3NK3/8/8 w - - 0 1");  // a lone knight cannot win
  tt.store(pos.key(), 900, BOUND_EXACT, 100, NoMove, 0, 0);
  // The planted entry would give 900 in both calls: 900 >= 800 cuts off here, and 900 lies inside
  // (-800, 950) below. Only a draw test that runs first returns 0.
  EXPECT_EQ(searchNode<NonPV>(thread, pos, ss, 799, 800, 6), 0);
  EXPECT_EQ(searchNode<PV>(thread, pos, ss, -800, 950, 6), 0);
}

TEST_F(NodeSearchTest, TrustedEntryCutsOffAndMakesItsMoveAKiller) {
  setUp(Middlegame);
  Move quiet = makeMove(F1, C4);
  ASSERT_TRUE(isLegalMove(pos, quiet));
  tt.store(pos.key(), 777, BOUND_LOWER, 100, quiet, 20, 0);
  EXPECT_EQ(searchNode<NonPV>(thread, pos, ss, 699, 700, 6), 777);
  EXPECT_EQ(ss->currentMove, quiet);
  EXPECT_EQ(ss->killers[0], quiet);
  // Not for a PV node: it needs an exact entry strictly inside the window.
  tt.store(pos.key(), 777, BOUND_EXACT, 100, quiet, 20, 0);
  EXPECT_EQ(searchNode<PV>(thread, pos, ss, -1000, 1000, 2), 777);
  // Alpha now equals the stored 777, so the exact value is no longer strictly inside the window
  // and the node is searched.
  Value v = searchNode<PV>(thread, pos, ss, 777, 1000, 2);
  EXPECT_NE(v, 777);
}

TEST_F(NodeSearchTest, EntryWithAnImpossibleMoveIsIgnored) {
  setUp(Middlegame);
  Move impossible = makeMove(A1, H8);
  ASSERT_FALSE(isLegalMove(pos, impossible));
  tt.store(pos.key(), 5000, BOUND_LOWER, 100, impossible, 4000, 0);
  // Had the entry been believed, its lower bound 5000 at depth 100 would have cut off against beta
  // 100.
  Value v = searchNode<NonPV>(thread, pos, ss, 99, 100, 4);
  EXPECT_LT(v, 1000);
  EXPECT_NE(ss->eval, 4000);  // the cached evaluation was not taken either
}

TEST_F(NodeSearchTest, MatedAndStalemateNodes) {
  setUp("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
  // The parent record is at ply 0 after SetUp, which puts this node at ply 1, hence matedIn(1).
  EXPECT_EQ(searchNode<PV>(thread, pos, ss, -ValueInfinite, ValueInfinite, 4), matedIn(1));
  EXPECT_EQ(quiescence<NonPV>(thread, pos, ss, -ValueInfinite, -ValueInfinite + 1, DepthZero),
            matedIn(1));
  setUp("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(searchNode<NonPV>(thread, pos, ss, -1, 0, 4), 0);
  EXPECT_EQ(quiescence<PV>(thread, pos, ss, -100, 100, DepthZero), 0);
}

TEST_F(NodeSearchTest, QuiescenceStandPatStoresOnlyTheEvaluation) {
  setUp(Middlegame);
  // Beta is so low that the static evaluation already reaches it, and the node returns before
  // trying a move.
  Value v = quiescence<NonPV>(thread, pos, ss, -5001, -5000, DepthZero);
  EXPECT_EQ(v, ss->eval);
  TranspositionEntry e;
  ASSERT_TRUE(tt.probe(pos.key(), e));
  EXPECT_EQ(e.bound, BOUND_NONE);
  EXPECT_EQ(e.depth, DepthNone);
  EXPECT_EQ(e.value, ValueNone);
  EXPECT_EQ(e.staticEval, v);
}

TEST_F(NodeSearchTest, QuiescenceEntryDepths) {
  struct Case {
    const char* fen;
    Depth depth, stored;
  } cases[] = {{Middlegame, DepthZero, DepthQsChecks},
               {Middlegame, DepthQsChecks, DepthQsChecks},
               {Middlegame, DepthQsNoChecks, DepthQsNoChecks},
               {Middlegame, -8, DepthQsNoChecks},
               // In check: always the checking depth.
               {"rnbqkbnr/ppppp1pp/8/5p1Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2", -8, DepthQsChecks}};
  for (const Case& c : cases) {
    setUp(c.fen);
    // Four cases share one position and key, so an entry left by the previous case could otherwise
    // answer the probe.
    tt.clear();
    // No move reaches 30000, so the node fails low and stores an upper bound.
    quiescence<NonPV>(thread, pos, ss, 29999, 30000, c.depth);
    TranspositionEntry e;
    ASSERT_TRUE(tt.probe(pos.key(), e)) << c.fen;
    EXPECT_EQ(e.depth, c.stored) << c.fen << " " << c.depth;
    EXPECT_EQ(e.bound, BOUND_UPPER);
  }
}

}  // namespace
