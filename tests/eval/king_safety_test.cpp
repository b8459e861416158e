#include "eval/king_safety.h"

#include <gtest/gtest.h>

#include "eval/trace.h"
#include "eval_test_env.h"

namespace {

class KingSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initEvalTestEnv();
    pawns.init();
  }
  // Evaluates with the trace; returns the king rows and the shelters.
  void evaluateTracedFen(const std::string& fen, TraceSummary& summary, Score shelter[2]) {
    ASSERT_TRUE(pos.setFromFen(fen, false)) << fen;
    useTestWeights(testEvalOptions(), pos.sideToMove());
    Value margin;
    evaluateTraced(pos, testEvalTables(), margin, summary);
    PawnInfo* e = pawns.probe(pos);
    for (Color c = White; c <= Black; ++c) shelter[c] = e->kingShelter(c, pos, pos.kingSquare(c));
  }

  PawnInfoTable pawns;
  Position pos;
};

// The king term is the shelter minus the table entry, and the margin is
// exactly the entry's middlegame half.
TEST_F(KingSafetyTest, MarginIsTheMiddlegameHalfOfTheDanger) {
  int attacked = 0;
  for (const std::string& fen : readFens("eval/symmetry.epd")) {
    TraceSummary summary;
    Score shelter[2];
    evaluateTracedFen(fen, summary, shelter);
    if (!summary.complete) continue;
    for (Color c = White; c <= Black; ++c) {
      Score danger = scoreSub(shelter[c], summary.terms[c][TraceKingSafety]);
      EXPECT_EQ(egValue(danger), 0) << fen;
      EXPECT_EQ(summary.margins[c], mgValue(danger)) << fen;
      EXPECT_GE(mgValue(danger), 0) << fen;
      if (mgValue(danger) > 0) ++attacked;
    }
  }
  EXPECT_GT(attacked, 20);
}

// A knight and a rook on the king area with one hit next to the king:
// units = min(25, 2 * 5 / 2) + 3 * (1 + 0) + 0 - 160 / 32 = 3.
TEST_F(KingSafetyTest, AttackUnitsOfTheWorkedExample) {
  ASSERT_TRUE(pos.setFromFen("6k1/8/8/8/8/7P/5PP1/6K1 w - - 0 1", false));
  useTestWeights(testEvalOptions(), White);
  EvalScratch ei{};
  ei.weights = &testEvalTables().weights;
  ei.pawns = pawns.probe(pos);
  ei.attacks[White][King] = StepAttacks[WhiteKing][G1];
  ei.attacks[White][Pawn] = ei.pawns->attackedSquares[White];
  ei.attacks[White][0] = ei.attacks[White][King] | ei.attacks[White][Pawn];
  ei.attacks[Black][0] = 1ULL << E4;  // no square next to the king is left to the king alone
  ei.attackerCount[Black] = 2;
  ei.attackerWeight[Black] = KingAttackWeight[Knight] + KingAttackWeight[Rook];
  ei.adjacentHits[Black] = 1;
  Score king = evaluateKing(pos, ei, White);
  EXPECT_EQ(king, makeScore(160 - 2, 0));
  EXPECT_EQ(ei.margins[White], 2);

  // A square next to the king that only the king defends adds 3 units: the
  // entry for 6 units is 14 * 247 / 256 = 13.
  ei.margins[White] = 0;
  ei.attacks[Black][0] |= 1ULL << G2;
  EXPECT_EQ(evaluateKing(pos, ei, White), makeScore(160 - 13, 0));
  EXPECT_EQ(ei.margins[White], 13);
  ei.attacks[Black][0] = 1ULL << E4;

  // One attacker, or no hit next to the king: only the shelter.
  ei.margins[White] = 0;
  ei.attackerCount[Black] = 1;
  EXPECT_EQ(evaluateKing(pos, ei, White), makeScore(160, 0));
  ei.attackerCount[Black] = 2;
  ei.adjacentHits[Black] = 0;
  EXPECT_EQ(evaluateKing(pos, ei, White), makeScore(160, 0));
  EXPECT_EQ(ei.margins[White], 0);
}

TEST_F(KingSafetyTest, NoQueenNoAttack) {
  // Rooks and knights around the king but no queen: only the shelter counts.
  const char* fens[] = {
      "6k1/5ppp/8/8/8/5n1r/5PPP/3r2K1 w - - 0 1",
      "6k1/5ppp/8/8/4n3/7r/5PPP/4R1K1 b - - 0 1",
  };
  for (const char* fen : fens) {
    TraceSummary summary;
    Score shelter[2];
    evaluateTracedFen(fen, summary, shelter);
    ASSERT_TRUE(summary.complete) << fen;
    EXPECT_EQ(summary.terms[White][TraceKingSafety], shelter[White]) << fen;
    EXPECT_EQ(summary.margins[White], 0) << fen;
  }
  // With a queen added to the attack the same king is in danger.
  TraceSummary summary;
  Score shelter[2];
  evaluateTracedFen("6k1/5ppp/8/8/7q/5n1r/5PPP/4R1K1 w - - 0 1", summary, shelter);
  ASSERT_TRUE(summary.complete);
  EXPECT_GT(summary.margins[White], 0);
  EXPECT_LT(mgValue(summary.terms[White][TraceKingSafety]), mgValue(shelter[White]));
}

}  // namespace
