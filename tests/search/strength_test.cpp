// Reduced strength: the Elo scale onto the internal step and the search's
// limits, and the draw of the move among the searched lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "search/limits.h"
#include "search/search_state.h"
#include "search/strength.h"
#include "search/time.h"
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

TEST(StrengthScale, OnlyAWeakenedLevelUnderAClockOrAMoveTimeHoldsItsAnswer) {
  const StrengthPlan weak = strengthPlan(true, 1500, MaxSkillLevel),
                     bySkill = strengthPlan(false, 3036, 0),
                     full = strengthPlan(false, 3036, MaxSkillLevel);
  auto clock = [](int64_t time, int64_t increment) {
    GoLimits l;
    l.time = time;
    l.increment = increment;
    return l;
  };
  auto with = [](GoLimits l, auto change) {
    change(l);
    return l;
  };
  const GoLimits game = clock(60000, 1000), shortGame = clock(2000, 0);
  struct Case {
    const char* name;
    const StrengthPlan& plan;
    GoLimits limits;
    bool held;  // a share of the budget's optimum, else none
  } cases[] = {
      {"clock", weak, game, true},
      {"short clock", weak, shortGame, true},
      {"Skill Level", bySkill, game, true},
      {"full strength", full, game, false},
      {"no clock", weak, GoLimits{}, false},
      {"clock run out", weak, clock(-50, 1000), false},
      {"nodes", weak, with(game, [](GoLimits& l) { l.maxNodes = 5000; }), false},
      {"depth", weak, with(game, [](GoLimits& l) { l.maxDepth = 3; }), false},
      {"infinite", weak, with(game, [](GoLimits& l) { l.infinite = true; }), false},
      {"ponder", weak, with(game, [](GoLimits& l) { l.ponder = true; }), false},
  };
  for (const Case& c : cases) {
    TimeBudget budget;
    budget.startBudget(c.limits, 0, TimeOptions{});
    const int64_t t = weakenedAnswerTime(c.plan, c.limits, budget);
    if (c.held) {
      // Some of the time a full-strength search plans for, never more.
      EXPECT_GT(t, budget.optimum / 10) << c.name;
      EXPECT_LE(t, budget.optimum) << c.name;
    } else {
      EXPECT_EQ(t, 0) << c.name;
    }
  }
  // A fixed move time is kept as given, as at full strength; a negative one
  // is no time.
  TimeBudget none;
  for (int64_t moveTime : {int64_t(300), int64_t(1) << 40})
    EXPECT_EQ(weakenedAnswerTime(weak, with(game, [&](GoLimits& l) { l.moveTime = moveTime; }),
                                 none),
              moveTime);
  EXPECT_EQ(weakenedAnswerTime(weak, with(game, [](GoLimits& l) { l.moveTime = -1; }), none), 0);
  EXPECT_EQ(weakenedAnswerTime(full, with(game, [](GoLimits& l) { l.moveTime = 300; }), none), 0);
}

// The steps were measured at 10 s + 0.1 s without the hold. Spent on the
// hold, the clock of a game of 150 moves there must still plan each move at
// least the time it planned the first: a search that its nodes ended then
// is not cut by the clock later (a hold of half the optimum comes to plan
// 219 ms for the late moves, against 237 ms for the first). Searches
// of a few milliseconds and of most of an increment, whose clock would
// otherwise grow.
TEST(StrengthScale, TheHoldLeavesTheMeasuringClockItsTime) {
  const StrengthPlan plan = strengthPlan(true, 1500, MaxSkillLevel);
  for (int searchMs : {5, 90}) {
    double clock = 10000;
    int32_t first = 0, least = INT32_MAX;
    TimeBudget budget;
    for (int move = 0; move < 150; ++move) {
      GoLimits limits;
      limits.time = int64_t(clock);
      limits.increment = 100;
      TimeOptions options;
      options.ponder = false;
      takeMoveOverhead(limits, options.moveOverhead);
      budget.startBudget(limits, 2 * move, options);
      if (move == 0) first = budget.optimum;
      least = std::min(least, budget.optimum);
      const double used =
          std::max<double>(searchMs, weakenedAnswerTime(plan, limits, budget)) + 2;
      clock += limits.increment - used;
    }
    EXPECT_GE(least, first * 0.98) << searchMs;
  }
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
