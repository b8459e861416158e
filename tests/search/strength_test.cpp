// Reduced strength: the Elo scale onto the internal step and the search's
// limits, and the draw of the move among the searched lines.
#include <gtest/gtest.h>

#include <vector>

#include "search/search_state.h"
#include "search/strength.h"
#include "search/tuning.h"

namespace {

TEST(StrengthScale, EloAndSkillMapMonotonicallyOntoTheStep) {
  // The measured steps sit at their Elo, the scale's ends at the table's.
  struct Case {
    int elo;
    double step;
  } cases[] = {{MaxStrengthElo, TopStrengthStep}, {MaxStrengthElo + 500, TopStrengthStep},
               {2806, 11}, {1864, 7}, {-5000, 0}};
  for (const Case& c : cases) EXPECT_EQ(strengthStepForElo(c.elo), c.step) << c.elo;
  EXPECT_GT(strengthStepForElo(MinStrengthElo), 0);

  StrengthPlan last = strengthPlan(true, MinStrengthElo, MaxSkillLevel);
  for (int elo = MinStrengthElo + 1; elo <= MaxStrengthElo; ++elo) {
    const StrengthPlan p = strengthPlan(true, elo, MaxSkillLevel);
    ASSERT_TRUE(p.weakened);
    ASSERT_GE(p.step, last.step) << elo;
    ASSERT_GE(p.nodes, last.nodes) << elo;
    ASSERT_LE(p.temperature, last.temperature) << elo;
    ASSERT_LE(p.margin, last.margin) << elo;
    last = p;
  }
  // Every level plays: a few lines' worth of nodes, and a margin that keeps
  // a piece out of reach even at the bottom.
  const StrengthPlan bottom = strengthPlanForStep(0), top = strengthPlanForStep(TopStrengthStep);
  EXPECT_GE(bottom.nodes, 100);
  EXPECT_EQ(top.nodes, TopStrengthNodes);
  EXPECT_LT(bottom.margin, PieceValueMg[Knight]);
  EXPECT_GT(top.margin, 0);
  EXPECT_GT(top.temperature, 0);

  EXPECT_EQ(skillLevelElo(0), MinStrengthElo);
  for (int level = 1; level < MaxSkillLevel; ++level) {
    EXPECT_GT(skillLevelElo(level), skillLevelElo(level - 1)) << level;
    EXPECT_LE(skillLevelElo(level), MaxStrengthElo) << level;
  }
}

TEST(StrengthScale, TheOptionsChooseThePlan) {
  struct Case {
    bool limit;
    int elo;
    int skill;
    bool weakened;
    int planElo;  // the Elo whose plan it is
  } cases[] = {
      {false, 1500, MaxSkillLevel, false, 0},        // full strength: the Elo is ignored
      {true, 1500, MaxSkillLevel, true, 1500},
      {true, 100, MaxSkillLevel, true, MinStrengthElo},  // clamped
      {true, 9999, MaxSkillLevel, true, MaxStrengthElo},
      {false, 1500, 10, true, skillLevelElo(10)},
      {true, 1500, 19, true, 1500},  // the weaker of the two
      {true, 2900, 0, true, skillLevelElo(0)},
  };
  for (const Case& c : cases) {
    const StrengthPlan p = strengthPlan(c.limit, c.elo, c.skill);
    EXPECT_EQ(p.weakened, c.weakened) << c.elo << " " << c.skill;
    if (c.weakened) {
      EXPECT_TRUE(p == strengthPlanForStep(strengthStepForElo(c.planElo))) << c.elo;
    }
  }
}

TEST(StrengthScale, NodeLimitIsTheSmallerAndNeverAddedToAnInfiniteSearch) {
  const StrengthPlan weak = strengthPlanForStep(3), full;
  struct Case {
    int64_t requested;
    bool infinite;
    const StrengthPlan& plan;
    int64_t limit;
  } cases[] = {
      {0, false, full, 0},          {5000, false, full, 5000},
      {0, true, weak, 0},           {0, false, weak, weak.nodes},
      {10, false, weak, 10},        {weak.nodes * 4, false, weak, weak.nodes},
  };
  for (const Case& c : cases)
    EXPECT_EQ(weakenedNodeLimit(c.requested, c.infinite, c.plan), c.limit) << c.requested;
}

std::vector<RootMoveInfo> lines(const std::vector<Value>& scores) {
  std::vector<RootMoveInfo> v(scores.size());
  for (size_t i = 0; i < scores.size(); ++i) {
    v[i].score = scores[i];
    v[i].pv[0] = Move(i + 1);
  }
  return v;
}

TEST(WeakenedPick, DrawsOnlyAmongLinesWithinTheMargin) {
  const StrengthPlan bottom = strengthPlanForStep(0), top = strengthPlanForStep(TopStrengthStep);
  struct Case {
    std::vector<Value> scores;
    const StrengthPlan& plan;
    std::vector<bool> allowed;
    bool allOfThemDrawn;  // over the draws, every allowed line comes up
  } cases[] = {
      // Equal lines are all played sometimes, whatever the level.
      {{30, 30, 30, 30}, top, {true, true, true, true}, true},
      // A line beyond the margin never is.
      {{100, 100 - bottom.margin + 1, 100 - bottom.margin - 1, -2000}, bottom,
       {true, true, false, false}, true},
      {{0, -top.margin - 1, -top.margin - 50, -900}, top, {true, false, false, false}, true},
      // Lines without a score are passed over, wherever they stand.
      {{-ValueInfinite, 10, -ValueInfinite, 10}, bottom, {false, true, false, true}, true},
      // A mate is played.
      {{ValueMate - 9, ValueMate - 11, 0, 0}, bottom, {true, false, false, false}, true},
      {{-ValueMate + 20, -ValueMate + 12, -ValueMate + 10, -ValueMate + 4}, bottom,
       {true, false, false, false}, true},
      // Nothing scored: the first line.
      {{-ValueInfinite, -ValueInfinite}, bottom, {true, false}, true},
  };
  KeyGenerator random;
  for (const Case& c : cases) {
    const std::vector<RootMoveInfo> v = lines(c.scores);
    std::vector<int> drawn(v.size());
    for (int n = 0; n < 400; ++n) {
      const int i = pickWeakenedLine(v.data(), int(v.size()), c.plan, random, n % 7);
      ASSERT_GE(i, 0);
      ASSERT_LT(i, int(v.size()));
      ++drawn[i];
    }
    for (size_t i = 0; i < v.size(); ++i) {
      if (!c.allowed[i]) {
        EXPECT_EQ(drawn[i], 0) << "line " << i << " of case " << c.scores[0];
      } else if (c.allOfThemDrawn) {
        EXPECT_GT(drawn[i], 0) << "line " << i << " of case " << c.scores[0];
      }
    }
  }
}

TEST(WeakenedPick, TheLowerLevelStraysMoreOften) {
  // Four lines a quarter of a pawn apart: the top level nearly always plays
  // the best, the bottom one often does not, and never the worst most.
  const std::vector<RootMoveInfo> v = lines({100, 50, 0, -50});
  auto strays = [&](double step) {
    KeyGenerator random;
    int n = 0;
    for (int i = 0; i < 2000; ++i)
      n += pickWeakenedLine(v.data(), 4, strengthPlanForStep(step), random, 0) != 0;
    return n;
  };
  const int top = strays(TopStrengthStep), middle = strays(TopStrengthStep / 2.0),
            bottom = strays(0);
  EXPECT_LT(top, 100);
  EXPECT_LT(top, middle);
  EXPECT_LT(middle, bottom);
  EXPECT_LT(bottom, 1500);
}

}  // namespace
