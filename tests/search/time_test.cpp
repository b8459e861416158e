// The time budget: the optimum and maximum planned from a clock, the stop
// scale from the iterations' signals, and whole games played on the plan.
#include "search/time.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "search/searcher.h"
#include "shell/engine.h"
#include "test_tables.h"

namespace {

class TimeBudgetTest : public ::testing::Test {
 protected:
  // The budget for a clock as the interface gives it (the overhead not yet
  // taken off).
  // `game` is the budget of the game's earlier moves, which a moves-to-go
  // period needs; a fresh one without it.
  TimeBudget budget(int64_t time, int64_t inc, int64_t movesToGo, int ply,
                    TimeBudget* game = nullptr) const {
    GoLimits l;
    l.time = time;
    l.increment = inc;
    l.movesToGo = movesToGo;
    takeMoveOverhead(l, options.moveOverhead);
    TimeBudget fresh;
    TimeBudget& b = game ? *game : fresh;
    b.startBudget(l, ply, options);
    return b;
  }

  struct Spent {
    double used = 0;          // share of all the time the game gave, at its end
    int32_t leastLeft = 0;    // the least left on the clock after a move
    bool flagged = false;     // a move came after the clock ran out
  };
  // One side's game of `moves` moves, each taking its optimum (or its
  // maximum) and the interface's delay, a millisecond here (the move
  // overhead is the margin planned for it): "movestogo" counts down from
  // `period` and the clock gains `time` again when it reaches zero.
  Spent play(int32_t time, int32_t inc, int period, int moves, bool maximum) const {
    Spent s;
    int64_t clock = time, given = time;
    s.leastLeft = time;
    TimeBudget game;
    for (int m = 0; m < moves; ++m) {
      const int toGo = period ? period - m % period : 0;
      const TimeBudget b = budget(int32_t(clock), inc, toGo, 2 * m, &game);
      const int64_t took = (maximum ? b.maximum : b.optimum) + 1;
      if (took >= clock) s.flagged = true;
      clock -= took;
      s.leastLeft = std::min<int32_t>(s.leastLeft, int32_t(clock));
      clock += inc;
      given += inc;
      if (toGo == 1 && m + 1 < moves) {
        clock += time;
        given += time;
      }
    }
    s.used = 1 - double(clock) / double(given);
    return s;
  }

  TimeOptions options = noPonder();
  static TimeOptions noPonder() {
    TimeOptions o;
    o.ponder = false;
    return o;
  }
};

TEST_F(TimeBudgetTest, NoClockGivesNothing) {
  TimeBudget b = budget(0, 5000, 30, 0);
  EXPECT_EQ(b.optimum, 0);
  EXPECT_EQ(b.maximum, 0);
  TimeBudget n = budget(-5000, 0, 0, 0);
  EXPECT_LE(n.maximum, 0);
}

// Whatever the clock: the optimum within the maximum, the maximum short of
// the clock less the overhead, and neither smaller on a larger clock.
TEST_F(TimeBudgetTest, BudgetsStayWithinTheClockAndGrowWithIt) {
  struct Control {
    int32_t inc, movesToGo;
  } controls[] = {{0, 0}, {10, 0}, {100, 0}, {1000, 0}, {30000, 0}, {0, 1},
                  {0, 2}, {0, 10}, {0, 40}, {500, 5}, {0, 80}};
  const int32_t clocks[] = {1,     11,    30,     50,     100,     300,      600,       1000,
                            3000,  5000,  13000,  60000,  180000,  900000,   10800000,  INT32_MAX};
  for (int overhead : {0, 10, 300})
    for (const Control& c : controls)
      for (int ply : {0, 40, 120, 400}) {
        options.moveOverhead = overhead;
        TimeBudget last;
        for (int32_t clock : clocks) {
          const TimeBudget b = budget(clock, c.inc, c.movesToGo, ply);
          const std::string what = std::to_string(clock) + "+" + std::to_string(c.inc) + " mtg " +
                                   std::to_string(c.movesToGo) + " ply " + std::to_string(ply) +
                                   " overhead " + std::to_string(overhead);
          EXPECT_GE(b.optimum, 0) << what;
          EXPECT_LE(b.optimum, b.maximum) << what;
          if (clock > overhead)
            EXPECT_LT(b.maximum, clock - overhead) << what;
          else
            EXPECT_EQ(b.maximum, 0) << what;
          EXPECT_GE(b.optimum, last.optimum) << what;
          EXPECT_GE(b.maximum, last.maximum) << what;
          last = b;
        }
      }
}

// With no "movestogo" no move may take more than a quarter of the clock,
// however large the increment.
TEST_F(TimeBudgetTest, NoMoveTakesMoreThanAQuarterOfTheClock) {
  struct Case {
    int32_t time, inc;
  } cases[] = {{13000, 1000}, {60000, 1000}, {5000, 0}, {2000, 2000}, {1000, 30000}};
  for (const Case& c : cases)
    for (int ply : {0, 60, 200}) {
      const TimeBudget b = budget(c.time, c.inc, 0, ply);
      EXPECT_LE(b.maximum, (c.time - options.moveOverhead) / 4) << c.time << "+" << c.inc;
    }
}

// Sudden death is planned for a long game: spending the optimum every move
// leaves about a fifth of the clock or less after 60 moves (a little more on
// the shortest clocks, where the overhead planned for weighs), never flags
// however long the game, and neither does spending the maximum every move.
// "movestogo" spends nearly all of each period's clock (the last move keeps
// half a move's time, which carries over).
TEST_F(TimeBudgetTest, GamesSpendMostOfTheClockAndNeverFlag) {
  struct Case {
    int32_t time, inc;
    int period, moves;
    double leastUsed;
  } cases[] = {
      {5000, 0, 0, 60, 0.75},     {60000, 0, 0, 60, 0.78},   {300000, 0, 0, 80, 0.9},
      {20000, 0, 40, 40, 0.95},   {20000, 0, 40, 120, 0.95}, {60000, 1000, 0, 60, 0.8},
      {2000, 0, 0, 60, 0.65},     {10000, 100, 0, 60, 0.75},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.time) + "+" + std::to_string(c.inc) + " mtg " +
                             std::to_string(c.period);
    const Spent optimum = play(c.time, c.inc, c.period, c.moves, false);
    EXPECT_GE(optimum.used, c.leastUsed) << what;
    EXPECT_FALSE(optimum.flagged) << what;
    for (bool maximum : {false, true})
      EXPECT_FALSE(play(c.time, c.inc, c.period, 300, maximum).flagged) << what << " " << maximum;
  }
  // Tiny clocks with increments smaller than the overhead: still no flag.
  for (int32_t time : {50, 200, 1000})
    for (int32_t inc : {2, 5, 20})
      for (bool maximum : {false, true})
        EXPECT_FALSE(play(time, inc, 0, 300, maximum).flagged) << time << "+" << inc;
}

// With moves to go, the last move before the control keeps a margin, a
// share of the time a move had when the period began: where it took all but
// a tenth of what was left, a few tens of milliseconds at 10 moves in 5 s.
// It holds even when every move runs to its maximum, as at short clocks
// most do.
TEST_F(TimeBudgetTest, TheLastMoveBeforeTheControlKeepsAMargin) {
  struct Control {
    int32_t time;
    int period;
  } controls[] = {{5000, 10}, {60000, 40}, {10000, 40}, {300000, 40}, {1000, 5}, {20000, 1}};
  for (const Control& c : controls)
    for (bool maximum : {false, true}) {
      const Spent s = play(c.time, 0, c.period, 10 * c.period, maximum);
      EXPECT_FALSE(s.flagged) << c.time << " / " << c.period;
      EXPECT_GT(s.leastLeft, c.time / c.period / 4) << c.time << " / " << c.period << " " << maximum;
    }
}

// An increment counts, but a clock planned on it stays well above it: at
// 60 s + 1 s the first move aims at under two seconds, and may take at most
// four times that.
TEST_F(TimeBudgetTest, IncrementsAddLessThanThemselves) {
  const TimeBudget plain = budget(60000, 0, 0, 0);
  const TimeBudget inc = budget(60000, 1000, 0, 0);
  EXPECT_GT(inc.optimum, plain.optimum + 500);
  EXPECT_LT(inc.optimum, plain.optimum + 1000);
  EXPECT_LT(inc.optimum, 2000);
  EXPECT_LE(inc.maximum, 4 * inc.optimum);
  // Living on the increment: with a clock of a few increments the move
  // takes less than it brings back.
  EXPECT_LT(budget(3000, 1000, 0, 80).optimum, 1000);
}

// The option limits: "Minimum Thinking Time" is a floor as far as the clock
// affords it (half an even share of it at most) and the later moves' needs
// allow; the emergency reserve of base and per-move time
// is held back on a long clock and shrinks to a tenth of a short one.
TEST_F(TimeBudgetTest, OptionLimits) {
  struct Case {
    int32_t time, inc, movesToGo, optimum, maximum;
  } cases[] = {
      // one move to go: all but the half kept for the control
      {10010, 0, 1, 5000, 5000},
      {1010, 0, 1, 500, 500},
      // a clock of a second affords no 20 ms floor for every move
      {1000, 0, 0, 11, 47},
      // too short for more: the later moves' overhead (10 ms) and 2 ms searches
      {510, 0, 0, 5, 8},
      {502, 0, 0, 0, 0},
      {110, 10, 0, 1, 4},
      // and the answer's margin: never past half of a tiny clock
      {50, 0, 1, 20, 20},
  };
  for (const Case& c : cases) {
    const TimeBudget b = budget(c.time, c.inc, c.movesToGo, 30);
    EXPECT_EQ(b.optimum, c.optimum) << c.time << "+" << c.inc << " mtg " << c.movesToGo;
    EXPECT_EQ(b.maximum, c.maximum) << c.time << "+" << c.inc << " mtg " << c.movesToGo;
  }
  // Where the later moves' overhead leaves a share below it, the floor holds.
  options.moveOverhead = 1000;
  options.minimumThinkingTime = 500;
  EXPECT_EQ(budget(60000, 0, 0, 0).optimum, 500);
  options.minimumThinkingTime = 5000;
  EXPECT_EQ(budget(60000, 0, 0, 0).optimum, 590);
  options.moveOverhead = 10;
  options.minimumThinkingTime = 20;
  // A larger reserve holds back more, on a clock long enough for it.
  const int32_t before = budget(600000, 0, 0, 0).optimum;
  options.emergencyBaseTime = 20000;
  EXPECT_LT(budget(600000, 0, 0, 0).optimum, before);
}

TEST_F(TimeBudgetTest, ManyMovesToGoCountAsFifty) {
  TimeBudget a = budget(60000, 0, 80, 0);
  TimeBudget b = budget(60000, 0, 50, 0);
  EXPECT_EQ(a.optimum, b.optimum);
  EXPECT_EQ(a.maximum, b.maximum);
}

TEST_F(TimeBudgetTest, SuddenDeathMovesShrinkWithTheGame) {
  EXPECT_EQ(suddenDeathMoves(0), 50);
  EXPECT_EQ(suddenDeathMoves(-3), 50);
  EXPECT_EQ(suddenDeathMoves(80), 30);
  EXPECT_EQ(suddenDeathMoves(120), 20);
  EXPECT_EQ(suddenDeathMoves(600), 20);
  EXPECT_GT(budget(60000, 0, 0, 80).optimum, budget(60000, 0, 0, 0).optimum);
}

TEST_F(TimeBudgetTest, PonderingAddsAQuarter) {
  const TimeBudget plain = budget(60000, 0, 0, 0);
  options.ponder = true;
  const TimeBudget ponder = budget(60000, 0, 0, 0);
  EXPECT_NEAR(ponder.optimum, plain.optimum * 1.25, 1);
  EXPECT_GT(ponder.maximum, plain.maximum);
}

TEST_F(TimeBudgetTest, HugeClocksDoNotOverflow) {
  for (int64_t clock : {int64_t(INT32_MAX), int64_t(1) << 32, INT64_MAX})
    for (int64_t mtg : {int64_t(0), int64_t(1), int64_t(40), INT64_MAX}) {
      const TimeBudget b = budget(clock, clock, mtg, 0);
      EXPECT_GT(b.optimum, 1000) << clock << " " << mtg;
      EXPECT_LE(b.optimum, b.maximum) << clock << " " << mtg;
    }
  // A clock run out, however far, stops at once.
  EXPECT_LE(budget(INT64_MIN, INT64_MIN, 1, 0).maximum, 0);
  for (int32_t mtg : {0, 1, 40}) {
    TimeBudget b = budget(INT32_MAX, INT32_MAX, mtg, 0);
    EXPECT_GT(b.optimum, 0);
    EXPECT_LE(b.optimum, b.maximum);
    IterationSignals unsettled;
    unsettled.bestMoveChanges = 100;
    unsettled.scoreDrop = 30000;
    b.rescale(unsettled);
    EXPECT_GT(b.targetTime(), 0);
    EXPECT_LE(b.targetTime(), b.hardLimit());
  }
}

// The stop scale: each signal moves it its own way, the product stays
// within bounds, and the target never passes the maximum.
TEST(StopScale, FollowsTheSignals) {
  const IterationSignals even{0, 0, 0, 0.85};
  const double base = stopScale(even);
  struct Case {
    IterationSignals s;
    int direction;  // +1 more time than the even case, -1 less
  } cases[] = {
      {{1, 0, 0, 0.85}, +1},    {{3, 0, 0, 0.85}, +1},   {{0, 0, 40, 0.85}, +1},
      {{0, 0, 0, 0.2}, +1},    {{0, 0, 0, 0.95}, -1},  {{0, 5, 0, 0.85}, -1},
      {{0, 10, 0, 0.95}, -1},  {{0, 2, 0, 0.85}, 0},    {{0, 0, -50, 0.85}, 0},
  };
  for (const Case& c : cases) {
    const double scale = stopScale(c.s);
    const std::string what = std::to_string(c.s.bestMoveChanges) + " " +
                             std::to_string(c.s.stableIterations) + " " +
                             std::to_string(c.s.scoreDrop) + " " +
                             std::to_string(c.s.bestMoveNodeShare);
    if (c.direction > 0) {
      EXPECT_GT(scale, base) << what;
    } else if (c.direction < 0) {
      EXPECT_LT(scale, base) << what;
    } else {
      EXPECT_DOUBLE_EQ(scale, base) << what;
    }
  }
  // More of a signal is never less of its effect.
  EXPECT_GT(stopScale({2, 0, 0, 0.85}), stopScale({1, 0, 0, 0.85}));
  EXPECT_GT(stopScale({0, 0, 80, 0.85}), stopScale({0, 0, 20, 0.85}));
  EXPECT_LT(stopScale({0, 10, 0, 0.85}), stopScale({0, 5, 0, 0.85}));
  // Settled, the search stops well before the optimum; unsettled, well after.
  EXPECT_LT(stopScale({0, 10, 0, 1.0}), 0.5);
  EXPECT_GT(stopScale({3, 0, 60, 0.3}), 1.5);
  for (const IterationSignals& s :
       {IterationSignals{1e9, 0, 1 << 30, 0}, IterationSignals{0, 1 << 30, 0, 1},
        IterationSignals{-5, -5, -5, -5}})
    EXPECT_TRUE(stopScale(s) >= 0.1 && stopScale(s) <= 4);

  TimeBudget b;
  b.optimum = 1000;
  b.maximum = 2500;
  b.rescale({4, 0, 500, 0});
  EXPECT_EQ(b.targetTime(), 2500);
}

// The "Ponder" option alone plans no time on the opponent's clock: only a
// "go ponder" in the game does, until "ucinewgame".
TEST(PonderPlan, OnlyAGameThatPonderedCountsOnTheOpponentsTime) {
  initProgramTables();
  Engine engine(LineInput("", true), 0);
  engine.captureOutput(true);
  engine.options()["OwnBook"].setValue("false");
  engine.options()["Threads"].setValue("1");
  engine.options()["Hash"].setValue("16");
  const TimeBudget& budget = engine.searcher().search.budget;
  auto optimumAfter = [&](const std::string& go) {
    engine.execute("position startpos");
    engine.execute(go + " wtime 60000 btime 60000 depth 1");
    engine.takeOutput();
    return budget.optimum;
  };
  const int32_t plain = optimumAfter("go");
  EXPECT_EQ(optimumAfter("go"), plain);
  const int32_t pondered = optimumAfter("go ponder");
  EXPECT_NEAR(pondered, plain * 1.25, 1);
  EXPECT_EQ(optimumAfter("go"), pondered);
  engine.execute("ucinewgame");
  EXPECT_EQ(optimumAfter("go"), plain);
  engine.execute("setoption name Ponder value false");
  EXPECT_EQ(optimumAfter("go ponder"), plain);
}

}  // namespace
