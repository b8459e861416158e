/*
 * Checks how options become evaluation weights and how weights are applied to scores.
 * buildEvalWeights takes the options and the engine's own colour and returns a complete set by
 * value, including the king attack table already scaled by the king danger weights. Scores hold a
 * middlegame and an endgame half, which are weighted separately in units of 1/256. The expected
 * numbers depend on integer division that cuts towards zero.
 */
#include "eval/weights.h"

#include <gtest/gtest.h>

namespace {

TEST(Weights, DefaultsAreTheBuiltInWeights) {
  const EvalWeights w = buildEvalWeights(EvalOptions{}, White);
  EXPECT_EQ(w.mobility, makeScore(248, 271));
  EXPECT_EQ(w.passedPawns, makeScore(252, 259));
  EXPECT_EQ(w.space, makeScore(46, 0));
  // The engine's own colour gets (247, 41) and its opponent (259, 43), so building for Black
  // exchanges the two entries.
  EXPECT_EQ(w.kingDanger[White], makeScore(247, 41));
  EXPECT_EQ(w.kingDanger[Black], makeScore(259, 43));
  const EvalWeights b = buildEvalWeights(EvalOptions{}, Black);
  EXPECT_EQ(b.kingDanger[White], makeScore(259, 43));
  EXPECT_EQ(b.kingDanger[Black], makeScore(247, 41));
}

TEST(Weights, OptionValuesScaleTheWeights) {
  EvalOptions options;
  options.mobilityMg = 0;
  // Options are percentages, turned into 256ths before they meet the base weight: 200 * 256 / 100
  // = 512, and 46 * 512 / 256 = 92.
  options.space = 200;
  options.passedPawnsEg = 1;
  const EvalWeights w = buildEvalWeights(options, White);
  EXPECT_EQ(mgValue(w.mobility), 0);
  EXPECT_EQ(egValue(w.mobility), 271);
  EXPECT_EQ(w.space, makeScore(92, 0));
  EXPECT_EQ(egValue(w.passedPawns), 2 * 259 / 256);  // 256/100 = 2
}

// The two pairs are averaged, (247 + 259) / 2 = 253 and (41 + 43) / 2 = 42, so the result no
// longer depends on which colour the engine plays.
TEST(Weights, AnalyseModeAveragesTheKingDangerWeights) {
  EvalOptions options;
  options.analyseMode = true;
  for (Color us : {White, Black}) {
    const EvalWeights w = buildEvalWeights(options, us);
    EXPECT_EQ(w.kingDanger[White], makeScore(253, 42));
    EXPECT_EQ(w.kingDanger[Black], makeScore(253, 42));
  }
}

TEST(Weights, KingDangerCurve) {
  // With a weight of exactly (256, 256) the table shows the base curve.
  const EvalWeights weights = buildEvalWeights(EvalOptions{}, White);
  // The base curve fits 0.4 * i * i, cut to a whole number: i = 7 gives 19.6, so 19.
  const int start[11] = {0, 0, 1, 3, 6, 10, 14, 19, 25, 32, 40};
  auto expectedAt = [](int base, Score w) { return base * mgValue(w) / 256; };
  const Score w = weights.kingDanger[White];
  const Score(&table)[2][128] = weights.kingAttack;
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(mgValue(table[White][i]), expectedAt(start[i], w)) << i;
  EXPECT_EQ(mgValue(table[White][38]), expectedAt(577, w));
  // The square would give 608 here, but a step is limited to 30: 577 + 30 = 607.
  EXPECT_EQ(mgValue(table[White][39]), expectedAt(607, w));
  // At 30 a step from entry 38, entry 61 comes to 1267 and entry 62 would come to 1297, so the
  // ceiling of 1280 holds from 62 on.
  for (int i = 62; i < 100; ++i) EXPECT_EQ(mgValue(table[White][i]), expectedAt(1280, w)) << i;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(egValue(table[White][i]), 0);
    EXPECT_EQ(egValue(table[Black][i]), 0);
  }
  EXPECT_EQ(table[White][3], makeScore(2, 0));  // the worked example's entry
}

// Weights made for one colour, one set of options, leave every other set
// as it was: nothing of them is program-wide.
TEST(Weights, EachSetIsItsOwn) {
  const EvalWeights first = buildEvalWeights(EvalOptions{}, White);
  EvalOptions other;
  other.cowardice = 0;
  other.mobilityEg = 200;
  const EvalWeights second = buildEvalWeights(other, Black);
  EXPECT_EQ(buildEvalWeights(EvalOptions{}, White).kingAttack[White][50],
            first.kingAttack[White][50]);
  // The difference comes from cowardice, not from the colour: with default options both entries
  // would use the own-side weight (247, 41).
  EXPECT_NE(second.kingAttack[Black][50], first.kingAttack[White][50]);
  EXPECT_NE(second.mobility, first.mobility);
}

TEST(Weights, WeightingRoundsTowardsZero) {
  // -233 / 256 is 0 in integer division, where an arithmetic shift would give -1.
  EXPECT_EQ(weighted(makeScore(-1, -1), makeScore(233, 201)), 0);
  EXPECT_EQ(weighted(makeScore(3, 0), makeScore(247, 41)), makeScore(2, 0));
  // Halves of opposite sign must not disturb each other, and a weight above 256 enlarges: 300 *
  // 512 / 256 = 600.
  EXPECT_EQ(weighted(makeScore(-300, 300), makeScore(128, 512)), makeScore(-150, 600));
}

}  // namespace
