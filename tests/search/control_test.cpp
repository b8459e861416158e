// Search control: the poll period, the caller's poll and the stop flag.
#include "search/control.h"

#include <gtest/gtest.h>

#include <memory>

#include "search/searcher.h"
#include "search/time.h"
#include "test_tables.h"

namespace {

// Counts the polls; stops the search at the given one.
class CountingListener : public SearchListener {
 public:
  CountingListener(Searcher& searcher, int stopAt) : searcher_(searcher), stopAt_(stopAt) {}
  void send(const std::string&) override {}
  void poll() override {
    // The equality makes the listener call stop() once, at the poll numbered stopAt. Later polls
    // would only raise the count, which is how a test can notice them.
    if (++polls == stopAt_) searcher_.stop();
  }
  void waitForStop() override {}
  int polls = 0;

 private:
  Searcher& searcher_;
  int stopAt_;
};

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

// Once a stop is decided the caller is not asked again: what it would read
// next belongs to its command loop.
TEST_F(ControlTest, TheCallerIsPolledUntilItStopsTheSearch) {
  GoLimits l;
  l.infinite = true;
  begin(l);
  CountingListener listener(*searcher, 2);
  searcher->listener = &listener;
  pollSearch(*searcher);
  EXPECT_FALSE(isStopRequested(searcher->search));
  pollSearch(*searcher);
  EXPECT_TRUE(isStopRequested(searcher->search));
  // The stop is already set, so this third call must leave the count at 2.
  pollSearch(*searcher);
  EXPECT_EQ(listener.polls, 2);
  // The listener is a local that dies before the fixture's searcher, so the pointer must not be
  // left on it.
  searcher->listener = &searcher->silent;
}

TEST_F(ControlTest, PonderhitStopsOnlyWhenTheSearchWantedToStop) {
  for (bool wanted : {false, true}) {
    GoLimits l;
    l.ponder = true;
    l.time = 60000;
    begin(l);
    // Set by hand because no search runs here. Either way ponderhit() must clear the ponder limit.
    searcher->search.stopOnPonderhit = wanted;
    searcher->ponderhit();
    EXPECT_EQ(isStopRequested(searcher->search), wanted);
    EXPECT_FALSE(searcher->search.limits.ponder);
  }
}

TEST_F(ControlTest, StopEndsThePonderToo) {
  GoLimits l;
  l.ponder = true;
  begin(l);
  searcher->stop();
  EXPECT_TRUE(isStopRequested(searcher->search));
  EXPECT_FALSE(searcher->search.limits.ponder);
}

}  // namespace
