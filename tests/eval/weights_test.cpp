#include "eval/weights.h"

#include <gtest/gtest.h>

#include "eval_test_env.h"

namespace {

class WeightsTest : public ::testing::Test {
 protected:
  void SetUp() override { initEvalTestEnv(); }
  void TearDown() override {
    testEvalOptions() = EvalOptions{};
    readEvaluationOptions(testEvalOptions(), White);
  }
};

TEST_F(WeightsTest, DefaultsAreTheBuiltInWeights) {
  readEvaluationOptions(testEvalOptions(), White);
  EXPECT_EQ(EvalWeights[WeightMobility], makeScore(248, 271));
  EXPECT_EQ(EvalWeights[WeightPassedPawns], makeScore(252, 259));
  EXPECT_EQ(EvalWeights[WeightSpace], makeScore(46, 0));
  EXPECT_EQ(EvalWeights[WeightKingDangerWhite], makeScore(247, 41));
  EXPECT_EQ(EvalWeights[WeightKingDangerBlack], makeScore(259, 43));
  readEvaluationOptions(testEvalOptions(), Black);
  EXPECT_EQ(EvalWeights[WeightKingDangerWhite], makeScore(259, 43));
  EXPECT_EQ(EvalWeights[WeightKingDangerBlack], makeScore(247, 41));
}

TEST_F(WeightsTest, OptionValuesScaleTheWeights) {
  testEvalOptions().mobilityMg = 0;
  testEvalOptions().space = 200;
  testEvalOptions().passedPawnsEg = 1;
  readEvaluationOptions(testEvalOptions(), White);
  EXPECT_EQ(mgValue(EvalWeights[WeightMobility]), 0);
  EXPECT_EQ(egValue(EvalWeights[WeightMobility]), 271);
  EXPECT_EQ(EvalWeights[WeightSpace], makeScore(92, 0));
  EXPECT_EQ(egValue(EvalWeights[WeightPassedPawns]), 2 * 259 / 256);  // 256/100 = 2
}

TEST_F(WeightsTest, AnalyseModeAveragesTheKingDangerWeights) {
  testEvalOptions().analyseMode = true;
  for (Color us : {White, Black}) {
    readEvaluationOptions(testEvalOptions(), us);
    EXPECT_EQ(EvalWeights[WeightKingDangerWhite], makeScore(253, 42));
    EXPECT_EQ(EvalWeights[WeightKingDangerBlack], makeScore(253, 42));
  }
}

TEST_F(WeightsTest, KingDangerCurve) {
  // With a weight of exactly (256, 256) the table shows the base curve.
  testEvalOptions().cowardice = 100;
  readEvaluationOptions(testEvalOptions(), White);
  const int start[11] = {0, 0, 1, 3, 6, 10, 14, 19, 25, 32, 40};
  auto expectedAt = [](int base, Score w) { return base * mgValue(w) / 256; };
  Score w = EvalWeights[WeightKingDangerWhite];
  for (int i = 0; i <= 10; ++i)
    EXPECT_EQ(mgValue(KingAttackTable[White][i]), expectedAt(start[i], w)) << i;
  EXPECT_EQ(mgValue(KingAttackTable[White][38]), expectedAt(577, w));
  EXPECT_EQ(mgValue(KingAttackTable[White][39]), expectedAt(607, w));
  for (int i = 62; i < 100; ++i)
    EXPECT_EQ(mgValue(KingAttackTable[White][i]), expectedAt(1280, w)) << i;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(egValue(KingAttackTable[White][i]), 0);
    EXPECT_EQ(egValue(KingAttackTable[Black][i]), 0);
  }
  EXPECT_EQ(KingAttackTable[White][3], makeScore(2, 0));  // the worked example's entry
}

TEST_F(WeightsTest, WeightingRoundsTowardsZero) {
  EXPECT_EQ(weighted(makeScore(-1, -1), makeScore(233, 201)), 0);
  EXPECT_EQ(weighted(makeScore(3, 0), makeScore(247, 41)), makeScore(2, 0));
  EXPECT_EQ(weighted(makeScore(-300, 300), makeScore(128, 512)), makeScore(-150, 600));
}

}  // namespace
