// Whole games against a scripted engine that fails in one way each: the
// driver must name the fault, blame the right engine and keep the context.
#include <gtest/gtest.h>

#include "match/game_runner.h"
#include "test_tables.h"

namespace {

// Runs playGame on pairs of UciEngine processes, mostly a shell script whose mode argument picks
// its behaviour, and checks the GameRecord that comes back. Engines are known by their index in
// the array passed in, not by colour: failedEngine, points, usage and the node limits all use that
// index, while setup.whiteEngine says which index plays White.
const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The mode is the script's only argument. The data path is a string literal joined in by the
// preprocessor, so it must be free of spaces for the command to split as meant.
EngineConfig fakeEngine(const std::string& mode, const std::string& name) {
  EngineConfig config;
  config.name = name;
  config.command = "/bin/sh " KESTRUN_TEST_DATA "/match/fake_engine.sh " + mode;
  return config;
}

// The engine under test has index 0 and plays White, so it is the first to be asked for a move and
// its fault shows before any ply is played. Both processes belong to this call; the record is
// returned by value and outlives them.
GameRecord playAgainstGood(const std::string& mode, const TimeControl& tc) {
  EngineTimeouts timeouts;
  // Short waits keep the modes that never answer from slowing the whole table.
  timeouts.readyMs = 200;
  timeouts.hangMarginMs = 200;
  // A slow move must be judged on the clock, not mistaken for a hang.
  if (mode == "slow") timeouts.hangMarginMs = 5000;
  UciEngine white(fakeEngine(mode, "white"), timeouts);
  UciEngine black(fakeEngine("good", "black"), timeouts);
  UciEngine* engines[2] = {&white, &black};
  GameSetup setup;
  setup.fen = StartFen;
  GameRules rules;
  rules.timeControl = tc;
  return playGame(setup, engines, rules);
}

}  // namespace

TEST(MatchGames, EachEngineFaultEndsTheGameAgainstTheEngine) {
  initProgramTables();
  TimeControl moveTime;
  moveTime.moveTimeMs = 50;
  // "0.1" is in seconds: it gives each side 100 ms and no increment, hence "go wtime 100 btime
  // 100" below.
  TimeControl clock = *parseTimeControl("0.1");
  struct Case {
    const char* mode;
    TimeControl tc;
    FailureKind kind;
    const char* detail;
  } cases[] = {
      {"illegal", moveTime, FailureKind::IllegalMove, "\"e2e5\" is not legal"},
      {"unreadable", moveTime, FailureKind::UnreadableMove, "\"(none)\" is not a move"},
      {"hang", moveTime, FailureKind::NoBestMove, "no answer to \"stop\""},
      {"stoppable", moveTime, FailureKind::NoBestMove, "answered \"stop\" after"},
      {"chatty", moveTime, FailureKind::NoBestMove, "no answer to \"stop\""},
      {"exit", moveTime, FailureKind::Exited, "exit code 3"},
      {"crash", moveTime, FailureKind::Exited, "signal 11"},
      {"noready", moveTime, FailureKind::NoReadyOk, "no \"readyok\""},
      {"slow", moveTime, FailureKind::TimeLoss, "for a move time of 50 ms"},
      {"slow", clock, FailureKind::TimeLoss, "with 100 ms on the clock"},
  };
  for (const Case& c : cases) {
    GameRecord record = playAgainstGood(c.mode, c.tc);
    // The loop reads through record.failure from here on, so a game without a failure has to stop
    // the test.
    ASSERT_TRUE(record.failure) << c.mode;
    const Failure& f = *record.failure;
    EXPECT_EQ(f.kind, c.kind) << c.mode << ": " << f.report();
    // Only a fragment is compared, as the detail can hold more text around it, such as a measured
    // time.
    EXPECT_NE(f.detail.find(c.detail), std::string::npos) << c.mode << ": " << f.detail;
    EXPECT_EQ(record.failedEngine, 0) << c.mode;
    EXPECT_EQ(record.result, GameResult::BlackWins) << c.mode;
    EXPECT_EQ(record.end, GameEnd::Failure) << c.mode;
    EXPECT_EQ(record.plies, 0) << c.mode;
    EXPECT_EQ(f.positionCommand, std::string("position fen ") + StartFen) << c.mode;
    EXPECT_EQ(f.timeControl, c.tc.text()) << c.mode;
    // An engine that fails the ready check is exempt from the checks on the go command and its
    // last lines.
    if (c.kind != FailureKind::NoReadyOk) {
      EXPECT_EQ(f.goCommand, c.tc.fixedMoveTime() ? "go movetime 50" : "go wtime 100 btime 100") << c.mode;
      ASSERT_FALSE(f.lastLines.empty()) << c.mode;
    }
  }
}

TEST(MatchGames, TheEngineToMoveIsBlamedAndBothMovesAreSent) {
  initProgramTables();
  EngineTimeouts timeouts;
  UciEngine white(fakeEngine("good", "white"), timeouts);
  UciEngine black(fakeEngine("good", "black"), timeouts);
  UciEngine* engines[2] = {&white, &black};
  GameSetup setup;
  setup.fen = StartFen;
  setup.whiteEngine = 1;  // "black" plays White: its e2e4 is legal, then "white" repeats it
  GameRules rules;
  rules.timeControl = *parseTimeControl("10+1");
  GameRecord record = playGame(setup, engines, rules);
  ASSERT_TRUE(record.failure);
  EXPECT_EQ(record.failure->kind, FailureKind::IllegalMove);
  // Index 0 is the engine named "white", which has the black pieces here, so its fault gives White
  // the win and index 1 the full point.
  EXPECT_EQ(record.failedEngine, 0);
  EXPECT_EQ(record.result, GameResult::WhiteWins);
  EXPECT_EQ(record.points(1), 1.0);
  // The illegal repeat is not recorded: the move list and the position command both stop at the
  // one legal e2e4.
  EXPECT_EQ(record.moves, std::vector<std::string>{"e2e4"});
  EXPECT_EQ(record.failure->positionCommand, std::string("position fen ") + StartFen + " moves e2e4");
  // The remaining times depend on how long the first move took, so only the start and the
  // increments are compared; "10+1" gives 1000 ms a move to each side.
  EXPECT_EQ(record.failure->goCommand.rfind("go wtime ", 0), 0u);
  EXPECT_NE(record.failure->goCommand.find(" winc 1000 binc 1000"), std::string::npos);
  EXPECT_EQ(record.usage[1].moves, 1);
  EXPECT_FALSE(white.running());  // restarted for the next game
  EXPECT_TRUE(black.running());
}

TEST(MatchGames, AnEngineThatCannotStartLosesItsGame) {
  initProgramTables();
  EngineConfig missing;
  missing.name = "missing";
  missing.command = "/nonexistent/engine";
  UciEngine white(missing, EngineTimeouts{});
  UciEngine black(fakeEngine("good", "black"), EngineTimeouts{});
  UciEngine* engines[2] = {&white, &black};
  GameSetup setup;
  setup.fen = StartFen;
  GameRules rules;
  rules.timeControl.moveTimeMs = 10;
  GameRecord record = playGame(setup, engines, rules);
  ASSERT_TRUE(record.failure);
  EXPECT_EQ(record.failure->kind, FailureKind::Exited);
  // 127 is the status a POSIX shell returns for a command it cannot find.
  EXPECT_NE(record.failure->detail.find("exit code 127"), std::string::npos);
  EXPECT_EQ(record.failedEngine, 0);
}

TEST(MatchGames, FixedNodeMovesHaveAWallTimeLimitAndLeaveTheClockAlone) {
  initProgramTables();
  EngineTimeouts timeouts;
  timeouts.hangMarginMs = 100;
  GameSetup setup;
  setup.fen = StartFen;
  GameRules rules;
  rules.timeControl = *parseTimeControl("10");
  // Only index 0 searches by nodes; index 1 stays on the 10 second clock. A node search has no
  // time of its own to overrun, so nodeTimeLimitMs bounds it, and with the hang margin the wait is
  // 100 + 100 = 200 ms.
  rules.nodes[0] = 500;
  rules.nodeTimeLimitMs = 100;

  UciEngine hung(fakeEngine("hang", "white"), timeouts);
  UciEngine good(fakeEngine("good", "black"), timeouts);
  UciEngine* engines[2] = {&hung, &good};
  GameRecord record = playGame(setup, engines, rules);
  ASSERT_TRUE(record.failure);
  EXPECT_EQ(record.failure->kind, FailureKind::NoBestMove);
  EXPECT_EQ(record.failure->goCommand, "go nodes 500");
  EXPECT_EQ(record.failure->timeControl, "nodes 500");
  EXPECT_NE(record.failure->detail.find("(100 ms allowed, 100 ms margin)"), std::string::npos)
      << record.failure->detail;

  // Engine 1 plays e2e4 by nodes; engine 2, on the clock, repeats it and
  // loses, its "go" showing White's clock as it was.
  UciEngine white(fakeEngine("good", "white"), timeouts);
  // The second game reuses the engine that was not at fault in the first, along with the same
  // rules.
  UciEngine* both[2] = {&white, &good};
  record = playGame(setup, both, rules);
  ASSERT_TRUE(record.failure);
  EXPECT_EQ(record.failedEngine, 1);
  // The failure carries the time control of the engine that failed: "nodes 500" for index 0 above,
  // "10" for index 1 here.
  EXPECT_EQ(record.failure->timeControl, "10");
  EXPECT_EQ(record.failure->goCommand.rfind("go wtime 10000 btime ", 0), 0u) << record.failure->goCommand;
}

TEST(MatchGames, AChess960GameFailsAtOnceOnAnEngineWithoutTheOption) {
  initProgramTables();
  EngineConfig kestrun;
  kestrun.name = "kestrun";
  kestrun.command = KESTRUN_BINARY;
  UciEngine white(kestrun, EngineTimeouts{});
  UciEngine black(fakeEngine("good", "black"), EngineTimeouts{});
  UciEngine* engines[2] = {&white, &black};
  GameSetup setup;
  setup.fen = "r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R1K4R w KQkq - 0 1";
  setup.chess960 = true;
  GameRules rules;
  rules.timeControl.moveTimeMs = 10;
  GameRecord record = playGame(setup, engines, rules);
  ASSERT_TRUE(record.failure);
  EXPECT_EQ(record.failure->kind, FailureKind::NoChess960);
  // Black is blamed although White is to move, and no move is played: the option is settled before
  // the first search.
  EXPECT_EQ(record.failedEngine, 1);
  EXPECT_TRUE(record.moves.empty());
  EXPECT_TRUE(white.offersChess960());
  EXPECT_FALSE(black.running());
}
