// Short real matches of the engine against itself at a fixed node count,
// where the figures must say what is known of the two sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "match/match_runner.h"
#include "match/openings.h"
#include "test_tables.h"

namespace {

MatchSettings selfPlay(int games) {
  MatchSettings s;
  for (int e : {0, 1}) {
    s.engines[e].name = "engine" + std::to_string(e + 1);
    s.engines[e].command = KESTRUN_BINARY;
    s.engines[e].options = {{"Threads", "1"}, {"Hash", "16"}};
  }
  s.rules.nodes[0] = s.rules.nodes[1] = 1000;
  s.rules.maxPlies = 160;
  s.openingsPath = KESTRUN_MATCH_OPENINGS;
  s.games = games;
  s.concurrency = 2;
  return s;
}

MatchOutcome play(const MatchSettings& s, std::string& text) {
  initProgramTables();
  std::vector<std::string> openings;
  std::string error;
  EXPECT_TRUE(s.readStarts(openings, error)) << error;
  return runMatch(s, openings, [&](const std::string& t) { text += t; });
}

}  // namespace

TEST(MatchRunner, AHandicappedEngineIsMeasuredWeaker) {
  MatchSettings s = selfPlay(16);
  // The hand-written evaluation on both sides: with a placeholder net of
  // random values the full strength is hardly stronger than the handicap.
  for (int e : {0, 1}) s.engines[e].options.emplace_back("Use NNUE", "false");
  s.engines[1].options.emplace_back("Skill Level", "0");
  // Skill 0 is now a plausible club player that a search of 1000 nodes does
  // not beat by a sure margin in 16 games; node odds make the gap certain.
  s.rules.nodes[0] = 8000;
  s.rules.nodes[1] = 250;
  std::string text;
  MatchOutcome m = play(s, text);
  EXPECT_EQ(m.failures, 0) << text;
  EXPECT_EQ(m.games, 16);
  EXPECT_EQ(m.pairs.pairs(), 8);
  EXPECT_GT(m.wins[0], m.wins[1]) << text;
  EXPECT_GT(m.elo.low, 0) << text;
  EXPECT_EQ(m.exitStatus, 0);
  EXPECT_NE(text.find("Processor time a move: driver"), std::string::npos) << text;
}

TEST(MatchRunner, AnSprtOfAnEngineAgainstItselfStopsAtH0) {
  // Wide Elo bounds: the same engine cannot look 150 Elo stronger, and
  // the pairs of one engine at a fixed node count mostly score 1 (each side
  // wins the same game, or both are drawn), which settles H0 in about
  // seven pairs.
  MatchSettings s = selfPlay(40);
  SprtSettings sprt;
  sprt.elo0 = 0;
  sprt.elo1 = 150;
  s.sprt = sprt;
  std::string text;
  MatchOutcome m = play(s, text);
  EXPECT_EQ(m.failures, 0) << text;
  ASSERT_EQ(m.decision, SprtDecision::AcceptH0) << text;
  EXPECT_LE(m.llr, sprt.lowerBound());
  EXPECT_LT(m.games + m.abandoned, 40) << text;
  EXPECT_EQ(m.exitStatus, ExitH0Accepted);
  EXPECT_NE(text.find("SPRT: H0 accepted"), std::string::npos) << text;
}

TEST(MatchRunner, Chess960StartsArePlayedAsChess960) {
  MatchSettings s = selfPlay(4);
  s.chess960Starts = 1;
  s.doubleChess960Starts = 1;
  s.seed = 5;
  s.rules.maxPlies = 80;
  s.pgnPath = (std::filesystem::temp_directory_path() / "kestrun_chess960_match_test.pgn").string();
  std::filesystem::remove(s.pgnPath);
  std::string text;
  MatchOutcome m = play(s, text);
  EXPECT_EQ(m.failures, 0) << text;
  EXPECT_EQ(m.games, 4);
  EXPECT_NE(text.find("1 Chess960 and 1 double-Chess960 starts of seed 5"), std::string::npos) << text;
  std::ifstream pgn(s.pgnPath);
  std::string games((std::istreambuf_iterator<char>(pgn)), std::istreambuf_iterator<char>());
  size_t variants = 0;
  for (size_t at = 0; (at = games.find("[Variant \"Chess960\"]", at)) != std::string::npos; ++at) ++variants;
  EXPECT_EQ(variants, 4u);
  std::filesystem::remove(s.pgnPath);
}
