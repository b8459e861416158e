// The driver's command line: node limits, the SPRT's words and the exit
// status scripts gate on.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "match/match_settings.h"

namespace {

// Splits the line at whitespace, so no argument in these tests can contain a space. The first word
// stands in for the program name, and the help flag is dropped: callers see only success, settings
// and error text.
bool parse(const std::string& line, MatchSettings& s, std::string& error) {
  std::vector<std::string> words{"kestrun_match"};
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  // The pointers are taken once all words are in: a later push_back could move the strings and
  // leave argv dangling.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  bool help = false;
  return parseMatchSettings(static_cast<int>(argv.size()), argv.data(), s, help, error);
}

}  // namespace

TEST(MatchSettings, NodesAndSprt) {
  MatchSettings s;
  std::string error;
  // --nodes sets both engines and --engine2-nodes then replaces the second's 1000 with 500. Alpha
  // is left out, so its default of 0.05 must survive.
  ASSERT_TRUE(parse("--nodes 1000 --engine2-nodes 500 --sprt elo0=-1.5 elo1=3 beta=0.1 --report-every 10", s,
                    error))
      << error;
  EXPECT_EQ(s.rules.nodes[0], 1000);
  EXPECT_EQ(s.rules.nodes[1], 500);
  EXPECT_EQ(s.rules.limitText(), "engine1 nodes 1000, engine2 nodes 500");
  EXPECT_EQ(s.rules.nodeMoveLimitMs(0), 10010);
  EXPECT_EQ(s.reportEvery, 10);
  ASSERT_TRUE(s.sprt);
  EXPECT_EQ(s.sprt->elo0, -1.5);
  EXPECT_EQ(s.sprt->elo1, 3);
  EXPECT_EQ(s.sprt->alpha, 0.05);
  EXPECT_EQ(s.sprt->beta, 0.1);
  EXPECT_EQ(s.games, 20000);  // the SPRT's default upper limit

  MatchSettings t;
  ASSERT_TRUE(parse("--games 300 --sprt elo0=0 elo1=5 --engine1-nodes 2000 --node-time 300", t, error)) << error;
  // A number of games given before --sprt is not overwritten by the SPRT's default of 20000.
  EXPECT_EQ(t.games, 300);
  // Only engine 1 was given nodes; 0 means engine 2 has no node limit set.
  EXPECT_EQ(t.rules.nodes[1], 0);
  EXPECT_EQ(t.rules.nodeMoveLimitMs(0), 300);

  for (const char* bad : {"--sprt elo0=0", "--sprt elo0=5 elo1=0", "--sprt elo0=0 elo1=5 alpha=0",
                          "--sprt elo0=0 elo1=5 beta=0.7", "--sprt elo0=x elo1=5", "--sprt",
                          "--sprt elo0=0 elo1=5000", "--nodes 0", "--report-every 0"}) {
    // Fresh settings for each line, so nothing a refused line has already stored reaches the next.
    MatchSettings u;
    EXPECT_FALSE(parse(bad, u, error)) << bad;
  }
}

TEST(MatchSettings, Chess960StartsReplaceTheOpenings) {
  MatchSettings s;
  std::string error;
  ASSERT_TRUE(parse("--chess960 3 --double-chess960 2 --seed 9", s, error)) << error;
  EXPECT_TRUE(s.chess960());
  // 3 + 2 = 5 starts, so 10 games.
  EXPECT_EQ(s.games, 10);  // each start twice
  std::vector<std::string> fens;
  ASSERT_TRUE(s.readStarts(fens, error)) << error;
  EXPECT_EQ(fens.size(), 5u);
  EXPECT_EQ(s.startsText(), "3 Chess960 and 2 double-Chess960 starts of seed 9");

  MatchSettings t;
  ASSERT_TRUE(parse("--double-chess960 2 --games 7", t, error)) << error;
  // An explicit count wins over twice the starts, which would be 4, and may be odd.
  EXPECT_EQ(t.games, 7);
  EXPECT_EQ(t.startsText(), "2 double-Chess960 starts of seed 1");
  // A zero count, a word that is no number, and an openings file together with generated starts
  // are all refused.
  for (const char* bad : {"--chess960 0", "--chess960 x", "--openings a.fen --chess960 2"}) {
    MatchSettings u;
    EXPECT_FALSE(parse(bad, u, error)) << bad;
  }
}

TEST(MatchSettings, ExitStatus) {
  SprtSettings sprt;
  // Status 0 covers both a match without an SPRT and an accepted H1, provided no engine failed.
  struct Case {
    int failures;
    bool withSprt;
    SprtDecision decision;
    int status;
  } cases[] = {
      {0, false, SprtDecision::None, 0},
      {2, false, SprtDecision::None, ExitEngineFailed},
      {0, true, SprtDecision::AcceptH1, 0},
      {0, true, SprtDecision::AcceptH0, ExitH0Accepted},
      {0, true, SprtDecision::None, ExitSprtUndecided},
      {1, true, SprtDecision::AcceptH0, ExitEngineFailed},  // a failure outranks the verdict
  };
  for (const Case& c : cases)
    EXPECT_EQ(matchExitStatus(c.failures, c.withSprt ? std::optional(sprt) : std::nullopt, c.decision), c.status)
        << c.failures << " " << c.withSprt << " " << static_cast<int>(c.decision);
}
