// Time-control texts and the clock arithmetic of a driver's game.
#include <gtest/gtest.h>

#include "match/time_control.h"

TEST(MatchClock, TimeControlTexts) {
  struct Case {
    const char* text;
    bool valid;
    int moves;
    int64_t baseMs, incMs;
    const char* shown;
  } cases[] = {
      {"1+0.01", true, 0, 1000, 10, "1+0.01"},
      {"40/2", true, 40, 2000, 0, "40/2"},
      {"40/60+0.5", true, 40, 60000, 500, "40/60+0.5"},
      {"10", true, 0, 10000, 0, "10"},
      {"0.5+0", true, 0, 500, 0, "0.5"},
      {"2.25+0.125", true, 0, 2250, 125, "2.25+0.125"},
      {"", false, 0, 0, 0, ""},
      {"0", false, 0, 0, 0, ""},
      {"1+", false, 0, 0, 0, ""},
      {"/2", false, 0, 0, 0, ""},
      {"0/2", false, 0, 0, 0, ""},
      {"40/", false, 0, 0, 0, ""},
      {"-1+1", false, 0, 0, 0, ""},
      {"1+0.01x", false, 0, 0, 0, ""},
      {"1e3", false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::optional<TimeControl> tc = parseTimeControl(c.text);
    ASSERT_EQ(tc.has_value(), c.valid) << c.text;
    // A refused text has no value to look into; the optional must not be dereferenced past this
    // point without one.
    if (!tc) continue;
    EXPECT_EQ(tc->movesPerPeriod, c.moves) << c.text;
    EXPECT_EQ(tc->baseMs, c.baseMs) << c.text;
    EXPECT_EQ(tc->incrementMs, c.incMs) << c.text;
    // The text is written anew from the numbers, not kept from the input: "0.5+0" loses its zero
    // increment and comes back as "0.5".
    EXPECT_EQ(tc->text(), c.shown) << c.text;
    EXPECT_FALSE(tc->fixedMoveTime());
  }
}

TEST(MatchClock, IncrementComesAfterTheMoveAndAFallenFlagIsSeen) {
  GameClock clock(*parseTimeControl("1+0.01"));
  EXPECT_EQ(clock.goCommand(White), "go wtime 1000 btime 1000 winc 10 binc 10");
  EXPECT_TRUE(clock.charge(White, 300));
  // 1000 - 300 + 10 = 710: the increment is added once the move's time is taken off.
  EXPECT_EQ(clock.remainingMs(White), 710);
  EXPECT_EQ(clock.remainingMs(Black), 1000);
  EXPECT_EQ(clock.allowedMs(White), 710);
  // The flag is judged before the increment: 1000 of 1000 leaves 0, which still holds, and then 10
  // is added.
  EXPECT_TRUE(clock.charge(Black, 1000));  // all of it, but not more
  EXPECT_EQ(clock.remainingMs(Black), 10);
  EXPECT_EQ(clock.goCommand(White), "go wtime 710 btime 10 winc 10 binc 10");
  // With 10 ms left, 11 is too much, although the increment would have covered it. The clock still
  // goes on to 10 - 11 + 10 = 9, as the next command shows.
  EXPECT_FALSE(clock.charge(Black, 11));
  EXPECT_EQ(clock.goCommand(White), "go wtime 710 btime 9 winc 10 binc 10");
  EXPECT_FALSE(clock.charge(Black, 50));
  EXPECT_EQ(clock.goCommand(Black), "go wtime 710 btime 0 winc 10 binc 10");  // never negative
}

TEST(MatchClock, MovesToGoPeriodsRepeat) {
  GameClock clock(*parseTimeControl("3/1"));
  EXPECT_EQ(clock.goCommand(White), "go wtime 1000 btime 1000 movestogo 3");
  for (int move = 0; move < 2; ++move) {
    EXPECT_TRUE(clock.charge(White, 200));
    EXPECT_TRUE(clock.charge(Black, 100));
  }
  // White has used 400 and Black 200, and two of the three moves are made, so one is left to go.
  EXPECT_EQ(clock.goCommand(White), "go wtime 600 btime 800 movestogo 1");
  EXPECT_TRUE(clock.charge(White, 500));  // the third move starts a new period with the time left
  // 600 - 500 leaves 100, and the new period adds its 1000.
  EXPECT_EQ(clock.remainingMs(White), 1100);
  EXPECT_EQ(clock.movesToGo(White), 3);
  // Moves are counted for each side apart: White is back at 3 while Black still has one to make.
  EXPECT_EQ(clock.goCommand(Black), "go wtime 1100 btime 800 movestogo 1");
  // Black has 800 left. This move would complete the period, but the time of the next one does not
  // save it.
  EXPECT_FALSE(clock.charge(Black, 900));
}

TEST(MatchClock, FixedMoveTime) {
  TimeControl tc;
  // Setting this one field is enough to make the control a fixed time per move.
  tc.moveTimeMs = 50;
  GameClock clock(tc);
  EXPECT_TRUE(tc.fixedMoveTime());
  EXPECT_EQ(tc.text(), "movetime 50 ms");
  EXPECT_EQ(clock.goCommand(Black), "go movetime 50");
  EXPECT_EQ(clock.allowedMs(White), 50);
  EXPECT_TRUE(clock.charge(White, 500));  // judged by the game with its margin
  // Nothing is used up in this mode: after a move of 500 ms the allowance is still 50.
  EXPECT_EQ(clock.allowedMs(White), 50);
}
