// Self-play data with the real engine at a few hundred nodes a move: the
// starts repeat with the seed, and every record is a usable position of a
// finished game.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "datagen/generator.h"
#include "match/chess_game.h"
#include "movegen/notation.h"
#include "test_tables.h"

namespace {

EngineConfig realEngine() {
  EngineConfig config;
  config.name = "kestrun";
  config.command = KESTRUN_BINARY;
  config.options = {{"Threads", "1"}, {"Hash", "1"}};
  return config;
}

std::string startText(const GameStart& s) {
  std::string text = s.fen;
  for (Move m : s.randomPlies) text += " " + std::to_string(m);
  return text;
}

}  // namespace

TEST(SelfPlayStarts, TheSeedGivesTheStartsAndTheRulesTheirPlies) {
  initEngineTables();
  std::vector<std::string> openings;
  std::string error;
  ASSERT_TRUE(readStartLines(KESTRUN_MATCH_OPENINGS, openings, error)) << error;
  struct Case {
    double startShare;
    bool fromStart, fromOpenings;
  } cases[] = {{0, false, true}, {1, true, false}, {0.5, true, true}};
  for (const Case& c : cases) {
    StartRules rules;
    rules.openings = openings;
    rules.startPositionShare = c.startShare;
    std::set<std::string> seen;
    bool sawStart = false, sawOpening = false;
    for (uint64_t game = 0; game < 40; ++game) {
      GameStart s = drawStart(rules, 7, game);
      EXPECT_EQ(startText(s), startText(drawStart(rules, 7, game)));
      seen.insert(startText(s));
      bool fromStart = s.fen == StartPositionFen;
      (fromStart ? sawStart : sawOpening) = true;
      int plies = static_cast<int>(s.randomPlies.size());
      int least = fromStart ? rules.startPositionPlies : rules.openingPliesMin;
      int most = fromStart ? rules.startPositionPlies : rules.openingPliesMax;
      EXPECT_TRUE(plies >= least && plies <= most) << plies;
      ChessGame g;
      ASSERT_TRUE(g.start(s.fen));
      for (Move m : s.randomPlies) {
        ASSERT_NE(g.legalMove(moveToUci(m, false)), NoMove);
        g.play(m);
      }
      EXPECT_EQ(g.outcome(), GameEnd::None);
    }
    EXPECT_EQ(sawStart, c.fromStart) << c.startShare;
    EXPECT_EQ(sawOpening, c.fromOpenings) << c.startShare;
    EXPECT_GE(seen.size(), 38u) << c.startShare;
  }
  StartRules rules;
  EXPECT_NE(startText(drawStart(rules, 1, 0)), startText(drawStart(rules, 2, 0)));
}

TEST(SelfPlayGames, RecordsAreUsablePositionsWithTheirGamesResult) {
  initEngineTables();
  UciEngine engine(realEngine(), EngineTimeouts());
  SelfPlayRules rules;
  rules.nodes = 300;
  StartRules starts;
  for (uint64_t number = 0; number < 2; ++number) {
    GameStart start = drawStart(starts, 3, number);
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
      EXPECT_FALSE(pos.inCheck()) << recordFen(r);
      EXPECT_EQ(r.result, game.result) << recordFen(r);
      EXPECT_LT(std::abs(r.score), 20000) << recordFen(r);
    }
  }
}

TEST(SelfPlayGames, TheGeneratorWritesWholeGamesOnly) {
  initEngineTables();
  std::string path = (std::filesystem::temp_directory_path() / "kestrun_generator_test.bin").string();
  struct Case {
    const char* command;
    int games, failures;
  } cases[] = {
      {KESTRUN_BINARY, 2, 0},
      // Crashes at the first "go": every game is thrown away, the engine restarted.
      {"/bin/sh " KESTRUN_TEST_DATA "/match/fake_engine.sh crash", 0, 3},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path);
    GeneratorSettings settings;
    settings.engine = realEngine();
    settings.engine.command = c.command;
    settings.rules.nodes = 200;
    settings.games = c.games + c.failures;
    settings.concurrency = 2;
    settings.outPath = path;
    std::string printed;
    GeneratorSummary summary = generate(settings, [&](const std::string& s) { printed += s; });
    EXPECT_EQ(summary.games, c.games) << c.command;
    EXPECT_EQ(summary.failures, c.failures) << c.command << printed;
    std::vector<TrainingRecord> records;
    ASSERT_TRUE(readRecordFile(path, records));
    EXPECT_EQ(static_cast<int64_t>(records.size()), summary.positions);
    EXPECT_EQ(records.empty(), c.games == 0);
    EXPECT_EQ(printed.find("thrown away") != std::string::npos, c.failures > 0) << printed;
  }
  std::filesystem::remove(path);
}
