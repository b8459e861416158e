// Where self-play games start: from the seed, the openings and the rules
// of random plies.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "datagen/start_positions.h"
#include "match/openings.h"
#include "match/chess_game.h"
#include "movegen/notation.h"
#include "test_tables.h"

namespace {

// Puts the FEN and the random plies, as move numbers, into one string, so two starts can be
// compared or kept in a set. The chess960 flag is not included.
std::string startText(const GameStart& s) {
  std::string text = s.fen;
  for (Move m : s.randomPlies) text += " " + std::to_string(m);
  return text;
}

}  // namespace

TEST(SelfPlayStarts, TheSeedGivesTheStartsAndTheRulesTheirPlies) {
  initProgramTables();
  std::vector<std::string> openings;
  std::string error;
  ASSERT_TRUE(readOpenings(KESTRUN_MATCH_OPENINGS, openings, error)) << error;
  // With a share of 0 or 1 only one kind of start may turn up; with 0.5 both must appear within
  // the 40 games.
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
      // Drawing again with the same rules, seed and game number must repeat the start exactly.
      EXPECT_EQ(startText(s), startText(drawStart(rules, 7, game)));
      seen.insert(startText(s));
      bool fromStart = s.fen == StartPositionFen;
      (fromStart ? sawStart : sawOpening) = true;
      int plies = static_cast<int>(s.randomPlies.size());
      // From the start position the number of plies is fixed, so both limits are the same;
      // openings have a range.
      int least = fromStart ? rules.startPositionPlies : rules.openingPliesMin;
      int most = fromStart ? rules.startPositionPlies : rules.openingPliesMax;
      EXPECT_TRUE(plies >= least && plies <= most) << plies;
      ChessGame g;
      ASSERT_TRUE(g.start(s.fen));
      for (Move m : s.randomPlies) {
        ASSERT_NE(g.legalMove(moveToUci(m, false)), NoMove);
        g.play(m);
      }
      // The random plies must not end the game, or there would be nothing left to play.
      EXPECT_EQ(g.outcome(), GameEnd::None);
    }
    EXPECT_EQ(sawStart, c.fromStart) << c.startShare;
    EXPECT_EQ(sawOpening, c.fromOpenings) << c.startShare;
    EXPECT_GE(seen.size(), 38u) << c.startShare;
  }
  StartRules rules;
  EXPECT_NE(startText(drawStart(rules, 1, 0)), startText(drawStart(rules, 2, 0)));
}


TEST(SelfPlayStarts, Chess960SharesGiveChess960StartsWithTheirPlies) {
  initProgramTables();
  StartRules rules;
  rules.chess960Share = 0.3;
  rules.doubleChess960Share = 0.3;
  std::set<std::string> seen;
  int chess960 = 0, doubles = 0;
  for (uint64_t game = 0; game < 200; ++game) {
    GameStart s = drawStart(rules, 11, game);
    EXPECT_EQ(startText(s), startText(drawStart(rules, 11, game)));
    seen.insert(startText(s));
    ChessGame g;
    ASSERT_TRUE(g.start(s.fen, s.chess960)) << s.fen;
    if (s.chess960) {
      // The two back ranks, Black's read as White's.
      std::string black = s.fen.substr(0, 8), white = s.fen.substr(s.fen.rfind('/') + 1, 8);
      for (char& c : black) c = static_cast<char>(std::toupper(c));
      // Equal back ranks count as an ordinary Chess960 start, different ones as a double start.
      ++(black == white ? chess960 : doubles);
      int plies = static_cast<int>(s.randomPlies.size());
      EXPECT_TRUE(plies >= rules.chess960PliesMin && plies <= rules.chess960PliesMax) << plies;
    }
    for (Move m : s.randomPlies) {
      // The flag selects the Chess960 way of writing castling, as the king taking its own rook.
      ASSERT_NE(g.legalMove(moveToUci(m, s.chess960)), NoMove) << s.fen;
      g.play(m);
    }
    EXPECT_EQ(g.outcome(), GameEnd::None);
  }
  // About 60 of each.
  EXPECT_GT(chess960, 35);
  EXPECT_GT(doubles, 35);
  // Leaves at least 41 of the 200 games for standard starts.
  EXPECT_LT(chess960 + doubles, 160);
  EXPECT_GE(seen.size(), 198u);
}
