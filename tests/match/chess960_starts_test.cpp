// The Chess960 starts: all 960 back ranks by the rule, castling rights the
// board keeps as written, and draws that a seed repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "match/chess960_starts.h"
#include "match/chess_game.h"
#include "test_tables.h"

namespace {

// Bishops on both colours of square, the king between the rooks, and the
// set of pieces of a back rank.
bool followsTheRule(const std::string& rank) {
  std::string sorted = rank;
  std::sort(sorted.begin(), sorted.end());
  size_t b1 = rank.find('B'), b2 = rank.rfind('B');
  size_t r1 = rank.find('R'), r2 = rank.rfind('R'), k = rank.find('K');
  return sorted == "BBKNNQRR" && (b1 + b2) % 2 == 1 && r1 < k && k < r2;
}

// The rights the game's board holds after reading the FEN, in FEN letters.
std::string rightsRead(const std::string& fen) {
  ChessGame game;
  if (!game.start(fen, true)) return "unreadable";
  CastlingRights rights = game.position().castling();
  std::string s;
  if (rights & WhiteShort) s += 'K';
  if (rights & WhiteLong) s += 'Q';
  if (rights & BlackShort) s += 'k';
  if (rights & BlackLong) s += 'q';
  return s.empty() ? "-" : s;
}

std::string castlingField(const std::string& fen) {
  size_t at = fen.find(' ', fen.find(' ') + 1) + 1;
  return fen.substr(at, fen.find(' ', at) - at);
}

}  // namespace

TEST(Chess960Starts, EveryNumberIsADifferentStartByTheRule) {
  initProgramTables();
  EXPECT_EQ(chess960BackRank(StandardChess960Number), "RNBQKBNR");
  EXPECT_EQ(chess960BackRank(0), "BBQNNRKR");
  std::set<std::string> ranks;
  for (int n = 0; n < Chess960Count; ++n) {
    std::string rank = chess960BackRank(n);
    EXPECT_TRUE(followsTheRule(rank)) << n << " " << rank;
    ranks.insert(rank);
    std::string fen = chess960Fen(n, n);
    EXPECT_EQ(castlingField(fen), "KQkq") << fen;
    EXPECT_EQ(rightsRead(fen), "KQkq") << fen;
  }
  EXPECT_EQ(ranks.size(), 960u);
  EXPECT_EQ(chess960Fen(StandardChess960Number, StandardChess960Number),
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

TEST(Chess960Starts, DoubleStartsKeepTheRightsTheBoardCanHold) {
  initProgramTables();
  // 0 BBQNNRKR and 518 RNBQKBNR: the kings' files differ, so the second
  // colour keeps nothing. 2 BQNNRBKR shares 0's king and short rook, not
  // the long rook; 1 BQNBNRKR shares all three.
  struct Case {
    int white, black;
    Color first;
    const char* rights;
  } cases[] = {
      {0, StandardChess960Number, White, "KQ"},
      {0, StandardChess960Number, Black, "kq"},
      {0, 2, White, "KQk"},
      {0, 2, Black, "Kkq"},
      {0, 1, White, "KQkq"},
  };
  for (const Case& c : cases) {
    std::string fen = chess960Fen(c.white, c.black, c.first);
    EXPECT_EQ(castlingField(fen), c.rights) << fen;
    EXPECT_EQ(rightsRead(fen), c.rights) << fen;
  }
  // Any pair: what the FEN gives is what the board keeps, all of the first
  // colour's rights among it.
  for (int white = 0; white < Chess960Count; white += 7)
    for (int black = 0; black < Chess960Count; black += 13)
      for (Color first : {White, Black}) {
        std::string fen = chess960Fen(white, black, first);
        std::string rights = castlingField(fen);
        EXPECT_EQ(rightsRead(fen), rights) << fen;
        EXPECT_NE(rights.find(first == White ? "KQ" : "kq"), std::string::npos) << fen;
      }
}

TEST(Chess960Starts, DrawsRepeatWithTheSeedAndReachEveryStart) {
  initProgramTables();
  EXPECT_EQ(drawChess960Starts(5, 5, 3), drawChess960Starts(5, 5, 3));
  EXPECT_NE(drawChess960Starts(5, 5, 3), drawChess960Starts(5, 5, 4));
  std::vector<std::string> fens = drawChess960Starts(20000, 20000, 1);
  ASSERT_EQ(fens.size(), 40000u);
  std::set<std::string> single, white, black;
  int alike = 0;
  for (size_t i = 0; i < fens.size(); ++i) {
    std::string b = fens[i].substr(0, 8), w = fens[i].substr(fens[i].rfind('/') + 1, 8);
    for (char& c : b) c = static_cast<char>(std::toupper(c));
    if (i < 20000) {
      ASSERT_EQ(w, b) << fens[i];
      single.insert(w);
    } else {
      white.insert(w);
      black.insert(b);
      alike += w == b;
    }
  }
  EXPECT_EQ(single.size(), 960u);
  std::vector<std::string> first = drawChess960Starts(960, 0, 2);
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 960u);
  // Each side's rank drawn on its own: all of them on each side, and the
  // same on both as rarely as chance gives (20000 / 960, about 21).
  EXPECT_EQ(white.size(), 960u);
  EXPECT_EQ(black.size(), 960u);
  EXPECT_LT(alike, 60);
}
