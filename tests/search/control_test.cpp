// Search control: the poll period, the clock's stop and the stop flag.
#include "search/control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "search/searcher.h"
#include "search/time.h"
#include "test_tables.h"

namespace {

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initProgramTables();
    searcher = std::make_unique<Searcher>();
  }
  // Control and time budget start from the same limits. PollPeriod needs no budget and calls
  // beginSearchControl alone.
  void begin(GoLimits limits) {
    beginSearchControl(searcher->search, limits);
    searcher->search.budget.startBudget(limits, 0, TimeOptions{});
  }
  std::unique_ptr<Searcher> searcher;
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
    beginSearchControl(searcher->search, l);
    EXPECT_EQ(searcher->search.nodesBetweenPolls, c.period) << c.nodes << " " << c.time;
  }
}

// A fixed move time stops the search at the first look at the clock after
// it, unless the search ponders: the clock of a ponder has not started.
TEST_F(ControlTest, TheMoveTimeStopsTheSearchUnlessItPonders) {
  for (bool ponder : {false, true}) {
    GoLimits l;
    l.moveTime = 1;
    l.ponder = ponder;
    begin(l);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pollSearch(searcher->search);
    EXPECT_EQ(isStopRequested(searcher->search), !ponder) << ponder;
  }
}

TEST_F(ControlTest, PonderhitStopsOnlyWhenTheSearchWantedToStop) {
  for (bool wanted : {false, true}) {
    GoLimits l;
    l.ponder = true;
    l.time = 60000;
    begin(l);
    searcher->search.stopOnPonderhit.store(wanted);
    searcher->ponderhit();
    EXPECT_EQ(isStopRequested(searcher->search), wanted);
    EXPECT_FALSE(searcher->search.pondering.load());
  }
}

TEST_F(ControlTest, StopEndsThePonderToo) {
  GoLimits l;
  l.ponder = true;
  begin(l);
  searcher->stop();
  EXPECT_TRUE(isStopRequested(searcher->search));
  EXPECT_FALSE(searcher->search.pondering.load());
}

}  // namespace
