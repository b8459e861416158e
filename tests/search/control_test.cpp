// Polling during a search: the poll period, the commands read, and that
// nothing is read once a stop has been decided.
#include <gtest/gtest.h>

#include "search/control.h"
#include "search/time.h"
#include "shell/services.h"
#include "test_tables.h"

namespace {

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initBoardTables();
    ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
    captureOutputForTesting(true);
    takeCapturedOutput();
  }
  void TearDown() override {
    setInputForTesting("");
    captureOutputForTesting(false);
  }
  void begin(GoLimits limits) {
    beginSearchControl(limits);
    Budget.startBudget(limits, 0);
  }
  Position pos;
};

TEST_F(ControlTest, PollPeriod) {
  struct Case {
    int32_t nodes, time, period;
  } cases[] = {{500, 0, 500}, {0, 800, 1000}, {0, 3000, 5000}, {0, 0, 30000}, {0, 60000, 30000},
               {90000, 800, 30000}};
  for (const Case& c : cases) {
    GoLimits l;
    l.maxNodes = c.nodes;
    l.time = c.time;
    beginSearchControl(l);
    EXPECT_EQ(NodesBetweenPolls, c.period) << c.nodes << " " << c.time;
  }
}

TEST_F(ControlTest, IsreadyIsAnsweredAndTheSearchGoesOn) {
  GoLimits l;
  l.infinite = true;
  begin(l);
  setInputForTesting("isready\nponderhit\nstop\nposition startpos\n");
  pollSearch();
  EXPECT_EQ(takeCapturedOutput(), "readyok\n");
  EXPECT_FALSE(isStopRequested());
  pollSearch();  // ponderhit without a pending stop
  EXPECT_FALSE(isStopRequested());
  pollSearch();
  EXPECT_TRUE(isStopRequested());
  EXPECT_FALSE(quitRequest);
  pollSearch();  // the line after "stop" stays for the command loop
  std::string line;
  ASSERT_TRUE(readInputLine(line));
  EXPECT_EQ(line, "position startpos");
}

TEST_F(ControlTest, QuitOrEndOfInputStopsAndQuits) {
  for (const char* input : {"quit\n", ""}) {
    GoLimits l;
    l.infinite = true;
    begin(l);
    setInputForTesting(input);
    pollSearch();
    EXPECT_TRUE(isStopRequested()) << input;
    EXPECT_TRUE(quitRequest) << input;
  }
}

TEST_F(ControlTest, BenchmarkSearchesIgnoreInput) {
  GoLimits l;
  l.maxDepth = 5;
  begin(l);
  setIgnoreEndOfInput(true);
  setInputForTesting("quit\n");
  pollSearch();
  setIgnoreEndOfInput(false);
  EXPECT_FALSE(isStopRequested());
  EXPECT_FALSE(quitRequest);
}

TEST_F(ControlTest, PonderhitStopsWhenTheSearchWantedToStop) {
  GoLimits l;
  l.ponder = true;
  l.time = 60000;
  begin(l);
  stopOnPonderhit = true;
  setInputForTesting("ponderhit\n");
  pollSearch();
  EXPECT_TRUE(isStopRequested());
  EXPECT_FALSE(SearchLimits.ponder);
}

TEST_F(ControlTest, WaitAfterSearch) {
  struct Case {
    const char* input;
    bool quits;
    const char* output;
  } cases[] = {{"go\nisready\nstop\n", false, "readyok\n"},
               {"ponderhit\n", false, ""},
               {"d\nquit\n", true, ""},
               {"isready\n", true, "readyok\n"}};
  for (const Case& c : cases) {
    GoLimits l;
    l.infinite = true;
    begin(l);
    setInputForTesting(c.input);
    waitAfterSearch();
    EXPECT_EQ(quitRequest, c.quits) << c.input;
    EXPECT_EQ(takeCapturedOutput(), c.output) << c.input;
  }
}

}  // namespace
