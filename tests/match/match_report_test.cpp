// The match report's bookkeeping of pairs: games end in any order when
// several run at once, and a game whose partner never ends counts in the
// game totals only.
#include <gtest/gtest.h>

#include "match/match_report.h"

namespace {

// Game `number` ended with engine 1 scoring `points` (1, 0.5 or 0).
GameRecord game(int number, double points) {
  GameRecord r;
  r.setup.number = number;
  r.setup.whiteEngine = number % 2;
  bool engine1White = r.setup.whiteEngine == 0;
  r.result = points == 0.5 ? GameResult::Draw
             : (points == 1) == engine1White ? GameResult::WhiteWins
                                             : GameResult::BlackWins;
  r.end = points == 0.5 ? GameEnd::Repetition : GameEnd::Checkmate;
  return r;
}

MatchReport makeReport(int reportEvery = 0, std::optional<SprtSettings> sprt = {}) {
  const std::string texts[2] = {"engine1", "engine2"};
  GameRules rules;
  rules.nodes[0] = rules.nodes[1] = 1000;
  return MatchReport(texts, rules, 100, reportEvery, sprt);
}

}  // namespace

TEST(MatchReport, PairsFormFromBothGamesOfAnOpeningInAnyOrder) {
  MatchReport report = makeReport();
  struct Step {
    int number;
    double points;
    int64_t pairsAfter;
  } steps[] = {
      {1, 0, 0}, {3, 1, 0}, {6, 1, 0},
      {0, 1, 1},    // pair 0: won and lost, 1 point
      {4, 1, 1},
      {2, 0.5, 2},  // pair 1: drawn and won, 1.5
      {5, 1, 3},    // pair 2: won twice; game 6's partner never ends
  };
  for (const Step& s : steps) {
    report.add(game(s.number, s.points));
    EXPECT_EQ(report.pairs().pairs(), s.pairsAfter) << "game " << s.number;
  }
  EXPECT_EQ(report.pairs().counts, (std::array<int64_t, 5>{0, 0, 1, 1, 1}));
  EXPECT_EQ(report.games(), 7);
  EXPECT_EQ(report.wins(0), 5);
  EXPECT_EQ(report.wins(1), 1);
  EXPECT_EQ(report.draws(), 1);
  std::string summary = report.summary(1, 1);
  EXPECT_NE(summary.find("1 game without their pair"), std::string::npos) << summary;
  EXPECT_NE(summary.find("pairs 0 0 1 1 1 (LL LD DD+WL WD WW)"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Elo +"), std::string::npos) << summary;
}

TEST(MatchReport, FiguresEveryNGamesAndTheSprtDecidesOnWholePairs) {
  SprtSettings sprt;
  sprt.elo0 = 0;
  sprt.elo1 = 400;  // five won pairs reach the upper bound (LLR 2.99 > 2.94)
  MatchReport report = makeReport(3, sprt);
  for (int g = 0; g < 12; ++g) {
    std::string line = report.add(game(g, 1));
    bool due = (g + 1) % 3 == 0, decided = g == 9;
    EXPECT_EQ(line.find("After " + std::to_string(g + 1) + " games") != std::string::npos, due || decided)
        << g << ": " << line;
    EXPECT_EQ(line.find("SPRT: H1 accepted") != std::string::npos, decided) << g << ": " << line;
    EXPECT_EQ(report.decision(), g >= 9 ? SprtDecision::AcceptH1 : SprtDecision::None) << g;
  }
  EXPECT_NE(report.figuresLine().find(", LLR "), std::string::npos);
  EXPECT_EQ(makeReport().figuresLine().find("LLR"), std::string::npos);
}
