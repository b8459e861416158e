// Self-play data with the real engine at a few hundred nodes a move: every
// record is a usable position of a finished game, and a failing engine's
// games leave nothing behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "datagen/generator.h"
#include "match/chess_game.h"
#include "test_tables.h"

namespace {

EngineConfig realEngine() {
  EngineConfig config;
  config.name = "kestrun";
  config.command = KESTRUN_BINARY;
  config.options = {{"Threads", "1"}, {"Hash", "1"}};
  return config;
}

}  // namespace

TEST(SelfPlayGames, RecordsAreUsablePositionsWithTheirGamesResult) {
  initProgramTables();
  UciEngine engine(realEngine(), EngineTimeouts());
  SelfPlayRules rules;
  rules.nodes = 300;
  rules.adjudication.maxPlies = 120;  // bounds the time under a sanitizer
  StartRules starts;
  StartRules chess960;
  chess960.doubleChess960Share = 1;
  for (uint64_t number = 0; number < 3; ++number) {
    // The last game from a double-Chess960 start, after standard ones on
    // the same engine.
    GameStart start = drawStart(number < 2 ? starts : chess960, 3, number);
    ASSERT_EQ(start.chess960, number == 2);
    SelfPlayGame game = playSelfPlayGame(engine, start, rules);
    ASSERT_FALSE(game.failure) << game.failure->report();
    EXPECT_NE(game.end, GameEnd::None);
    bool byRule = game.end != GameEnd::Checkmate && game.end != GameEnd::Adjudication;
    EXPECT_TRUE(game.end == GameEnd::Checkmate ? game.result != Drawn : !byRule || game.result == Drawn)
        << gameEndText(game.end);
    ASSERT_FALSE(game.records.empty());
    EXPECT_LE(game.records.size(), static_cast<size_t>(game.plies) - start.randomPlies.size());
    for (const TrainingRecord& r : game.records) {
      Position pos;
      std::string problem;
      ASSERT_TRUE(recordPosition(r, pos, &problem)) << problem;
      // The castling rights of a Chess960 position too.
      EXPECT_EQ(makeRecord(pos, r.fullmoveNumber, r.score, static_cast<RecordResult>(r.result)), r)
          << recordFen(r);
      EXPECT_FALSE(pos.inCheck()) << recordFen(r);
      EXPECT_EQ(r.result, game.result) << recordFen(r);
      EXPECT_LT(std::abs(r.score), 20000) << recordFen(r);
    }
  }
}

// The soft limit's "go" is one the engine plays by.
TEST(SelfPlayGames, ASoftNodeLimitPlaysWholeGames) {
  initProgramTables();
  UciEngine engine(realEngine(), EngineTimeouts());
  SelfPlayRules rules;
  rules.softNodes = 200;
  rules.nodes = 1600;
  rules.adjudication.maxPlies = 80;
  SelfPlayGame game = playSelfPlayGame(engine, drawStart(StartRules(), 5, 0), rules);
  ASSERT_FALSE(game.failure) << game.failure->report();
  EXPECT_NE(game.end, GameEnd::None);
  EXPECT_FALSE(game.records.empty());
}

TEST(SelfPlayGames, TheGeneratorWritesWholeGamesOnly) {
  initProgramTables();
  std::string path = (std::filesystem::temp_directory_path() / "kestrun_generator_test.bin").string();
  struct Case {
    const char* command;
    int games, failures;
    bool startError;
  } cases[] = {
      {KESTRUN_BINARY, 2, 0, false},
      // Crashes at the first "go": every game is thrown away, the engine restarted.
      {"/bin/sh " KESTRUN_TEST_DATA "/match/fake_engine.sh crash", 0, 3, false},
      // Never starts: each of the two slots gives up after three tries.
      {"/no/such/engine", 0, 6, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    GeneratorSettings settings;
    settings.engine = realEngine();
    settings.engine.command = c.command;
    settings.rules.nodes = 200;
    settings.rules.adjudication.maxPlies = 120;
    settings.games = c.startError ? 10 : c.games + c.failures;
    settings.concurrency = 2;
    settings.outPath = path;
    std::string printed;
    GeneratorSummary summary = generate(settings, [&](const std::string& s) { printed += s; });
    EXPECT_EQ(summary.games, c.games) << c.command;
    EXPECT_EQ(summary.failures, c.failures) << c.command << printed;
    EXPECT_EQ(summary.startError, c.startError) << c.command;
    std::vector<TrainingRecord> records;
    ASSERT_TRUE(readRecordFile(path, records));
    EXPECT_EQ(static_cast<int64_t>(records.size()), summary.positions);
    EXPECT_EQ(records.empty(), c.games == 0);
    EXPECT_EQ(printed.find("game ") != std::string::npos, c.failures > 0) << printed;
  }
  std::filesystem::remove(path);
}

TEST(SelfPlayGames, Chess960GamesOnAnEngineWithoutTheOptionStopTheRun) {
  initProgramTables();
  std::string path = (std::filesystem::temp_directory_path() / "kestrun_generator_chess960_test.bin").string();
  std::filesystem::remove(path);
  GeneratorSettings settings;
  settings.engine = realEngine();
  settings.engine.command = "/bin/sh " KESTRUN_TEST_DATA "/match/fake_engine.sh good";
  settings.starts.chess960Share = 1;
  settings.games = 20;
  settings.concurrency = 2;
  settings.outPath = path;
  std::string printed;
  GeneratorSummary summary = generate(settings, [&](const std::string& s) { printed += s; });
  EXPECT_TRUE(summary.startError);
  EXPECT_EQ(summary.games, 0);
  EXPECT_GE(summary.failures, 1);
  EXPECT_LE(summary.failures, 2);  // the game the other slot had begun
  EXPECT_NE(printed.find("no UCI_Chess960 option"), std::string::npos) << printed;
  std::filesystem::remove(path);
}

TEST(SelfPlayGames, Chess960PositionsWhoseCastlingRookTheRecordCannotNameAreLeftOut) {
  initProgramTables();
  // White castles long with the rook on c1; read back from a record, the
  // right would castle with the rook beyond it on a1.
  GameStart start;
  start.fen = "1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/R1RK4 w C - 0 1";
  start.chess960 = true;
  UciEngine engine(realEngine(), EngineTimeouts());
  SelfPlayRules rules;
  rules.nodes = 300;
  rules.adjudication.maxPlies = 40;
  SelfPlayGame game = playSelfPlayGame(engine, start, rules);
  ASSERT_FALSE(game.failure) << game.failure->report();
  ASSERT_FALSE(game.records.empty());
  for (const TrainingRecord& r : game.records) {
    Position pos;
    ASSERT_TRUE(recordPosition(r, pos)) << recordFen(r);
    EXPECT_FALSE((pos.castling() & WhiteLong) && pos.pieceOn(A1) == makePiece(White, Rook)) << recordFen(r);
  }
}
