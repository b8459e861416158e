// The go parser and the time budget.
#include <gtest/gtest.h>

#include <sstream>

#include "search/limits.h"
#include "search/time.h"
#include "shell/options.h"
#include "test_tables.h"

namespace {

class GoParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initProgramTables();
    ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  }
  GoLimits parse(const std::string& line) {
    std::istringstream in(line);
    GoLimits limits;
    parseGo(pos, in, limits, moves);
    return limits;
  }
  Position pos;
  SearchMoves moves;
};

TEST_F(GoParserTest, ClockOfTheSideToMove) {
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false));
  GoLimits l = parse("wtime 60000 btime 30000 winc 1000 binc 500");
  EXPECT_EQ(l.time, 30000);
  EXPECT_EQ(l.increment, 500);
  EXPECT_TRUE(moves.empty());
}

TEST_F(GoParserTest, Fields) {
  GoLimits l = parse("movetime 5000 depth 7 nodes 100000 movestogo 12 infinite ponder");
  EXPECT_EQ(l.moveTime, 5000);
  EXPECT_EQ(l.maxDepth, 7);
  EXPECT_EQ(l.maxNodes, 100000);
  EXPECT_EQ(l.movesToGo, 12);
  EXPECT_TRUE(l.infinite);
  EXPECT_TRUE(l.ponder);
  EXPECT_EQ(l.time, 0);
  l = parse("depth 3 depth 9");
  EXPECT_EQ(l.maxDepth, 9);
}

TEST_F(GoParserTest, MalformedNumbersEndTheParsing) {
  struct Case {
    const char* line;
    int32_t time, depth, nodes;
  } cases[] = {
      {"wtime abc btime 1000", 0, 0, 0},
      {"depth 5 wtime abc depth 9", 0, 5, 0},
      {"depth -5", 0, -5, 0},
      {"nodes 99999999999999999999 depth 4", 0, 0, 0},
      {"wtime 2147483647 depth 2", 2147483647, 2, 0},
      {"mate 3", 0, 0, 0},
      {"depth", 0, 0, 0},
  };
  for (const Case& c : cases) {
    GoLimits l = parse(c.line);
    EXPECT_EQ(l.time, c.time) << c.line;
    EXPECT_EQ(l.maxDepth, c.depth) << c.line;
    EXPECT_EQ(l.maxNodes, c.nodes) << c.line;
  }
}

TEST_F(GoParserTest, SearchMovesEndAtTheFirstUnreadableMove) {
  parse("searchmoves e2e4 xx d2d4");
  EXPECT_EQ(moves.moves[0], makeMove(E2, E4));
  EXPECT_EQ(moves.moves[1], NoMove);
  parse("depth 3 searchmoves g1f3 b1c3");
  EXPECT_EQ(moves.moves[0], makeMove(G1, F3));
  EXPECT_EQ(moves.moves[1], makeMove(B1, C3));
  EXPECT_EQ(moves.moves[2], NoMove);
  std::string many = "searchmoves";
  for (int i = 0; i < 400; ++i) many += " e2e4";
  parse(many);
  EXPECT_EQ(moves.moves[254], makeMove(E2, E4));
  EXPECT_EQ(moves.moves[255], NoMove);
}

class TimeBudgetTest : public ::testing::Test {
 protected:
  TimeBudget budget(int32_t time, int32_t inc, int32_t movesToGo, int ply) {
    GoLimits l;
    l.time = time;
    l.increment = inc;
    l.movesToGo = movesToGo;
    TimeBudget b;
    b.startBudget(l, ply, options);
    return b;
  }
  TimeOptions options;
};

TEST_F(TimeBudgetTest, NoClockGivesNothing) {
  TimeBudget b = budget(0, 5000, 30, 0);
  EXPECT_EQ(b.optimum, 0);
  EXPECT_EQ(b.maximum, 0);
}

TEST_F(TimeBudgetTest, ShortClockFallsBackToTheMinimumThinkingTime) {
  options.ponder = false;
  TimeBudget b = budget(1000, 0, 0, 0);
  EXPECT_EQ(b.optimum, 20);
  EXPECT_EQ(b.maximum, 20);
}

// The minimum thinking time alone would drain a short clock whose increment
// is smaller: no plan leaves less on the clock than the later moves need (for
// each, the 10 ms overhead and a 2 ms search, less its increment).
TEST_F(TimeBudgetTest, ShortClocksKeepWhatTheLaterMovesNeed) {
  options.ponder = false;
  struct Case {
    int32_t time, inc, movesToGo, maximum;
  } cases[] = {
      {1, 0, 0, 0},       {60, 0, 0, 0},       {492, 0, 0, 0},     {500, 0, 0, 8},
      {600, 0, 0, 20},    {100, 10, 0, 18},    {92, 10, 0, 10},    {60, 10, 0, 0},
      {100, 20, 0, 20},   {40, 12, 0, 20},     {40, 0, 1, 20},     {25, 0, 1, 13},
      {300, 10, 5, 20},   {1000, 0, 0, 20},    {60000, 10, 0, -1},
  };
  for (const Case& c : cases) {
    TimeBudget b = budget(c.time, c.inc, c.movesToGo, 0);
    if (c.maximum >= 0) {
      EXPECT_EQ(b.maximum, c.maximum) << c.time << "+" << c.inc;
    }
    EXPECT_LE(b.optimum, b.maximum) << c.time << "+" << c.inc;
    EXPECT_GE(b.optimum, 0) << c.time << "+" << c.inc;
  }
  // An ample clock keeps its plan.
  options.moveOverhead = 0;
  TimeBudget ample = budget(60000, 10, 0, 0);
  options.moveOverhead = 10;
  EXPECT_EQ(budget(60000, 10, 0, 0).maximum, ample.maximum);
}

TEST(MoveOverhead, ComesOffClocksAndMoveTimes) {
  struct Case {
    int32_t time, moveTime, overhead, time2, moveTime2;
  } cases[] = {{1000, 0, 10, 990, 0},  {0, 100, 10, 0, 90},    {5, 5, 10, 1, 1},
               {-5, -1, 10, -5, -1},   {3000, 50, 0, 3000, 50}, {INT32_MAX, 0, 5000, INT32_MAX - 5000, 0}};
  for (const Case& c : cases) {
    GoLimits l;
    l.time = c.time;
    l.moveTime = c.moveTime;
    l.increment = 7;
    takeMoveOverhead(l, c.overhead);
    EXPECT_EQ(l.time, c.time2) << c.time;
    EXPECT_EQ(l.moveTime, c.moveTime2) << c.moveTime;
    EXPECT_EQ(l.increment, 7);
  }
}

TEST_F(TimeBudgetTest, OneMoveToGoGetsTheWholeReserveFreeClock) {
  options.ponder = false;
  TimeBudget b = budget(10000, 0, 1, 30);
  EXPECT_EQ(b.optimum, 10000 - 270 + 20);
  EXPECT_EQ(b.maximum, 10000 - 270 + 20);
  EXPECT_EQ(shareOfTime(730, 1, 0, ShareKind::Optimum), 730);
  EXPECT_EQ(shareOfTime(730, 1, 0, ShareKind::Maximum), 730);
}

TEST_F(TimeBudgetTest, ManyMovesToGoCountAsFifty) {
  TimeBudget a = budget(60000, 0, 80, 0);
  TimeBudget b = budget(60000, 0, 0, 0);
  EXPECT_EQ(a.optimum, b.optimum);
  EXPECT_EQ(a.maximum, b.maximum);
}

TEST_F(TimeBudgetTest, SixtySecondsFromTheStart) {
  options.ponder = false;
  TimeBudget plain = budget(60000, 0, 0, 0);
  EXPECT_LT(plain.maximum, 3 * plain.optimum);
  EXPECT_GT(plain.maximum, 2 * plain.optimum);
  EXPECT_LT(plain.maximum, 6000);
  options.ponder = true;
  TimeBudget ponder = budget(60000, 0, 0, 0);
  EXPECT_EQ(ponder.optimum, plain.optimum + plain.optimum / 4);
  EXPECT_LE(ponder.optimum, ponder.maximum);
}

TEST_F(TimeBudgetTest, LatePliesUseTheLastWeight) {
  EXPECT_EQ(budget(60000, 0, 0, 600).optimum, budget(60000, 0, 0, 511).optimum);
  EXPECT_EQ(budget(60000, 0, 0, -3).optimum, budget(60000, 0, 0, 0).optimum);
}

TEST_F(TimeBudgetTest, HugeClocksDoNotOverflow) {
  TimeBudget b = budget(INT32_MAX, INT32_MAX, 1, 0);
  EXPECT_GT(b.optimum, 0);
  EXPECT_LE(b.optimum, b.maximum);
  b.noteInstability(100, 100);
  EXPECT_GT(b.targetTime(), 0);
  TimeBudget n = budget(-5000, 0, 0, 0);
  EXPECT_LE(n.maximum, 0);
}

TEST_F(TimeBudgetTest, InstabilityExtra) {
  TimeBudget b = budget(60000, 0, 0, 0);
  int32_t opt = b.optimum;
  b.noteInstability(2, 1);
  EXPECT_EQ(b.targetTime(), opt + 2 * (opt / 2) + opt / 3);
  EXPECT_EQ(b.hardLimit(), b.maximum);
}

}  // namespace
