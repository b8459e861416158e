// The node search's rules: its tables and the small move and position tests.
#include <gtest/gtest.h>

#include "board/check.h"
#include "search/node_rules.h"
#include "test_tables.h"

namespace {

class NodeRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initProgramTables();
  }
};

// The reductions grow with the depth and with the move number, a PV node
// reduces no more than a non-PV node, and the shallowest nodes and the first
// moves are searched at full depth.
TEST_F(NodeRulesTest, ReductionsGrowWithDepthAndMoveNumber) {
  for (NodeKind kind : {NonPV, PV})
    for (Depth d = 0; d < 140; ++d)
      for (int mc = 0; mc < 80; ++mc) {
        const Depth r = reductionFor(kind, d, mc);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, reductionFor(kind, d + 1, mc)) << d << " " << mc;
        ASSERT_LE(r, reductionFor(kind, d, mc + 1)) << d << " " << mc;
        if (kind == PV) {
          ASSERT_LE(r, reductionFor(NonPV, d, mc)) << d << " " << mc;
        }
      }
  for (NodeKind kind : {NonPV, PV}) {
    for (Depth d = 0; d < 4; ++d)
      for (int mc : {1, 10, 63, 200}) EXPECT_EQ(reductionFor(kind, d, mc), 0) << d;
    for (Depth d : {4, 20, 100}) EXPECT_EQ(reductionFor(kind, d, 1), 0) << d;
    // Deep and late enough, every node reduces; beyond the table nothing grows.
    EXPECT_GT(reductionFor(kind, 40, 40), 0);
    EXPECT_EQ(reductionFor(kind, 500, 500), reductionFor(kind, 126, 63));
  }
}

TEST_F(NodeRulesTest, LateMoveReductionFollowsHistoryAndImproving) {
  struct Case {
    Depth table;
    int history;
    bool improving;
    Depth expected;
  } cases[] = {{4, 0, true, 4},
               {4, 0, false, 4 + OnePly},
               {4, 8192, true, 4 - OnePly},  // a ply less per 8192
               {4, -8192, true, 4 + OnePly},
               {4, 4095, true, 4},           // less than half a ply: no change
               {4, 3 * 16384, true, 0},      // capped at two plies, and never below zero
               {2, 3 * 16384, false, 0},
               {10, 3 * 16384, true, 10 - LmrHistoryMaxChange},
               {10, -3 * 16384, false, 10 + LmrHistoryMaxChange + OnePly},
               // The table's full-depth moves stay at full depth.
               {0, -3 * 16384, false, 0},
               {0, 3 * 16384, true, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(lateMoveReduction(c.table, c.history, c.improving), c.expected)
        << c.table << " " << c.history << " " << c.improving;
}

// The futility margin grows with the depth and shrinks with the move
// number; from FutilityMaxDepth on nothing is futile. The move count after
// which quiet moves are pruned grows with the depth, up to all moves.
TEST_F(NodeRulesTest, FutilityMarginsAndMoveCounts) {
  for (Depth d = -3; d < FutilityMaxDepth; ++d)
    for (int mc = 0; mc < 80; ++mc) {
      ASSERT_LE(futilityMargin(d, mc), futilityMargin(d + 1, mc)) << d << " " << mc;
      ASSERT_GE(futilityMargin(d, mc), futilityMargin(d, mc + 1)) << d << " " << mc;
    }
  // Below the first ply the margin is the first ply's.
  EXPECT_EQ(futilityMargin(0, 5), futilityMargin(1, 5));
  EXPECT_EQ(futilityMargin(-3, 5), futilityMargin(1, 5));
  EXPECT_GT(futilityMargin(1, 0), 0);
  EXPECT_GE(futilityMargin(FutilityMaxDepth, 0), ValueInfinite);
  EXPECT_GE(futilityMargin(FutilityMaxDepth, 200), ValueInfinite);

  for (Depth d = -1; d < MoveCountMaxDepth + 2; ++d) {
    ASSERT_LE(futilityMoveCount(d), futilityMoveCount(d + 1)) << d;
    ASSERT_LE(futilityMoveCount(d), MaxMoves) << d;
  }
  EXPECT_GT(futilityMoveCount(0), 1);
  EXPECT_EQ(futilityMoveCount(MoveCountMaxDepth), MaxMoves);
}

TEST_F(NodeRulesTest, StoredValuesAreRelativeToTheNode) {
  EXPECT_EQ(toStoredValue(31790, 10), 31800);
  EXPECT_EQ(fromStoredValue(31800, 10), 31790);
  EXPECT_EQ(toStoredValue(-31790, 10), -31800);
  EXPECT_EQ(fromStoredValue(-31800, 10), -31790);
  EXPECT_EQ(toStoredValue(31783, 10), 31783);
  EXPECT_EQ(fromStoredValue(31783, 10), 31783);
  EXPECT_EQ(fromStoredValue(ValueNone, 7), ValueNone);
}

TEST_F(NodeRulesTest, EntryCutoffs) {
  TranspositionEntry e;
  e.depth = 4;
  e.bound = BOUND_LOWER;
  e.value = 31900;  // a mate, stored relative to its node
  EXPECT_TRUE(entryCutsOff(e, 20, 100, 5));
  e.value = 100;
  EXPECT_FALSE(entryCutsOff(e, 20, 100, 5));  // shallow, no mate
  EXPECT_TRUE(entryCutsOff(e, 4, 100, 5));
  EXPECT_FALSE(entryCutsOff(e, 4, 101, 5));
  e.bound = BOUND_UPPER;
  EXPECT_TRUE(entryCutsOff(e, 4, 101, 5));
  EXPECT_FALSE(entryCutsOff(e, 4, 100, 5));

  e.value = ValueNone;
  EXPECT_EQ(refinedValue(e, 37, 3), 37);
  e.value = 50;
  e.bound = BOUND_LOWER;
  EXPECT_EQ(refinedValue(e, 37, 3), 50);
  EXPECT_EQ(refinedValue(e, 60, 3), 60);
  e.bound = BOUND_UPPER;
  EXPECT_EQ(refinedValue(e, 60, 3), 50);
}

TEST_F(NodeRulesTest, ExtensionsNeverExceedOnePly) {
  struct Case {
    const char* fen;
    Move move;
    Depth nonPv, pv;
    bool dangerous;
  } cases[] = {
      // A check without a queen: nothing.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", makeMove(A1, A8), 0, 0, true},
      // A check with a queen and enough material.
      {"4k3/8/8/8/8/8/8/RN1QKBNR w - - 0 1", makeMove(D1, A4), 1, 2, true},
      // The same check losing the queen: nothing.
      {"4k3/8/8/8/8/8/8/RN1QKBNR w - - 0 1", makeMove(D1, D8), 0, 0, true},
      // A passed pawn to the seventh rank.
      {"4k3/8/1P6/8/8/8/8/4K3 w - - 0 1", makeMove(B6, B7), 1, 2, true},
      // A passed pawn to the fifth rank.
      {"4k3/8/8/8/1P6/8/8/4K3 w - - 0 1", makeMove(B4, B5), 0, 1, true},
      // Capturing the last piece into a pawn endgame.
      {"4k3/4p3/8/8/8/8/3rP3/4K3 w - - 0 1", makeMove(E1, D2), 0, 2, true},
      // A quiet move.
      {"4k3/4p3/8/8/3r4/8/4P3/3RK3 w - - 0 1", makeMove(E1, F1), 0, 0, false},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    bool dangerous = false;
    CheckContext ci(pos);
    bool check = pos.givesCheck(c.move, ci);
    bool capture = pos.isCaptureOrPromotion(c.move);
    EXPECT_EQ(moveExtension(pos, NonPV, c.move, capture, check, dangerous), c.nonPv) << c.fen;
    EXPECT_EQ(moveExtension(pos, PV, c.move, capture, check, dangerous), c.pv) << c.fen;
    EXPECT_EQ(dangerous, c.dangerous) << c.fen;
  }
}

TEST_F(NodeRulesTest, FortressTest) {
  struct Case {
    const char* fen;
    bool fortress;
  } cases[] = {
      // One bishop each on opposite colours, whatever the pawns.
      {"2b1k3/pp3ppp/8/8/8/8/PPP2PPP/2B1K3 w - - 0 1", true},
      // Not behind enough.
      {"4k3/pp6/8/8/8/8/PP6/4K1N1 w - - 0 1", false},
      // Far behind, opponent with one pawn.
      {"4k3/p7/8/8/8/8/8/4K3 w - - 0 1", false},
      {"3qk3/p7/8/8/8/8/8/4K3 w - - 0 1", true},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    EXPECT_EQ(fortressTest(pos, pos.sideToMove()), c.fortress) << c.fen;
  }
}

TEST_F(NodeRulesTest, ReturningPiecesAndThreats) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  PositionState st[4];
  pos.doMove(makeMove(G1, F3), st[0]);
  pos.doMove(makeMove(G8, F6), st[1]);
  EXPECT_TRUE(returnsOnOwnPath(pos, makeMove(F3, G1)));
  EXPECT_FALSE(returnsOnOwnPath(pos, makeMove(F3, E5)));
  EXPECT_FALSE(returnsOnOwnPath(pos, makeMove(E2, E4)));  // pawns never return

  // Answers to a threat: moving the target away, guarding it against an
  // attacker worth at least as much, or blocking a slider on a safe square.
  struct Case {
    const char* fen;
    Move move, threat;
    bool defends;
  } cases[] = {
      {"4k3/8/5n2/8/4P3/8/8/4K3 w - - 0 1", makeMove(E4, E5), makeMove(F6, E4), true},
      {"4k3/8/5n2/8/4P3/8/3P4/4K3 w - - 0 1", makeMove(D2, D3), makeMove(F6, E4), true},
      {"4k3/8/5n2/8/4P3/8/8/4K3 w - - 0 1", makeMove(E1, E2), makeMove(F6, E4), false},
      {"4k3/8/5n2/8/4P3/8/8/4K3 w - - 0 1", makeMove(E1, F1), makeMove(F6, E4), false},
      // Guarding a knight against a pawn does not save it.
      {"4k3/8/8/3p4/4N3/8/3P4/4K3 w - - 0 1", makeMove(D2, D3), makeMove(D5, E4), false},
      // Against a king any guard holds.
      {"8/8/8/4k3/4P3/8/8/4K1N1 w - - 0 1", makeMove(G1, F2), makeMove(E5, E4), true},
      {"4k3/8/8/8/r6N/1PP5/8/4K3 w - - 0 1", makeMove(C3, C4), makeMove(A4, H4), true},
      {"4k3/8/8/8/r6N/2P5/8/4K3 w - - 0 1", makeMove(C3, C4), makeMove(A4, H4), false},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    EXPECT_EQ(defendsAgainstThreat(pos, c.move, c.threat), c.defends) << c.fen;
  }
  Position threat;
  ASSERT_TRUE(threat.setFromFen("4k3/8/5n2/8/4P3/8/8/4K3 w - - 0 1", false));
  EXPECT_TRUE(movesConnected(threat, makeMove(G8, F6), makeMove(F6, E4)));
  EXPECT_FALSE(movesConnected(threat, makeMove(A7, A6), makeMove(F6, E4)));
}

}  // namespace
