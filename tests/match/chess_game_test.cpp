// The rules that end a driver's game: mate, stalemate, dead material, the
// fifty-move rule and threefold repetition.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "match/chess_game.h"
#include "test_tables.h"

namespace {

// Plays the moves (coordinate notation, separated by spaces); each must be legal.
void playAll(ChessGame& game, const std::string& moves) {
  std::istringstream in(moves);
  for (std::string text; in >> text;) {
    Move m = game.legalMove(text);
    ASSERT_NE(m, NoMove) << text << " in " << game.position().toFen();
    game.play(m);
  }
}

struct EndCase {
  std::string fen;
  std::string moves;
  GameEnd end;
};

void expectEnds(const std::vector<EndCase>& cases) {
  for (const EndCase& c : cases) {
    ChessGame game;
    ASSERT_TRUE(game.start(c.fen)) << c.fen;
    playAll(game, c.moves);
    EXPECT_EQ(game.outcome(), c.end) << c.fen << " / " << c.moves << ": " << gameEndText(game.outcome());
  }
}

}  // namespace

TEST(MatchRules, GameEndsByTheRules) {
  initProgramTables();
  expectEnds({
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "f2f3 e7e5 g2g4 d8h4", GameEnd::Checkmate},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", GameEnd::Stalemate},
      {"7k/8/6K1/8/8/8/8/4Q3 w - - 0 1", "e1e7", GameEnd::None},
      // Dead material: bare kings, one minor piece, bishops all on one colour.
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "", GameEnd::Material},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", "", GameEnd::Material},
      {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", "", GameEnd::Material},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", "", GameEnd::None},  // a pair can mate
      {"4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1", "", GameEnd::None},
      {"4kn2/8/8/8/8/8/8/2B1K3 w - - 0 1", "", GameEnd::None},
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", "", GameEnd::None},
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", "", GameEnd::None},
      // A capture into dead material ends the game.
      {"4k3/8/8/8/8/8/1r6/2B1K3 w - - 0 1", "c1b2", GameEnd::Material},
      // The hundredth quiet ply draws, unless it mates; a pawn move resets.
      {"8/8/8/8/8/4k3/8/R3K3 w - - 99 80", "a1a2", GameEnd::FiftyMoves},
      {"8/8/8/8/8/4k3/P7/R3K3 w - - 99 80", "a2a3", GameEnd::None},
      {"7k/8/6K1/8/8/8/8/R7 w - - 99 80", "a1a8", GameEnd::Checkmate},
      {"7k/8/6K1/8/8/8/8/R7 w - - 98 80", "a1a2", GameEnd::None},
  });
}

TEST(MatchRules, ThreefoldRepetition) {
  initProgramTables();
  const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  const std::string shuffle = " g1f3 g8f6 f3g1 f6g8";
  expectEnds({
      {start, shuffle, GameEnd::None},  // the start position twice
      {start, shuffle + shuffle, GameEnd::Repetition},
      // The king's walk gives up castling: the same board without the rights
      // is a new position, which needs three occurrences of its own.
      {start, " e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7 e2e1 e7e8", GameEnd::None},
      {start, " e2e4 e7e5 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7 e2e1 e7e8 e1e2 e8e7 e2e1 e7e8",
       GameEnd::Repetition},
      // A real en-passant right makes the first position after d2d4 unlike
      // its returns: two returns are not yet three occurrences, three are.
      {"4k3/8/8/8/4p3/8/3P4/4K1N1 w - - 0 1", "d2d4 e8d8 g1f3 d8e8 f3g1 e8d8 g1f3 d8e8 f3g1",
       GameEnd::None},
      {"4k3/8/8/8/4p3/8/3P4/4K1N1 w - - 0 1",
       "d2d4 e8d8 g1f3 d8e8 f3g1 e8d8 g1f3 d8e8 f3g1 e8d8 g1f3 d8e8 f3g1", GameEnd::Repetition},
      // The pinned pawn cannot take en passant: no right, the first position counts.
      {"8/8/8/8/k3p2R/8/3P4/4K3 w - - 0 1", "d2d4 a4a5 h4h5 a5a4 h5h4 a4a5 h4h5 a5a4 h5h4",
       GameEnd::Repetition},
  });
}

TEST(MatchRules, PositionCommandAndMoveText) {
  initProgramTables();
  ChessGame game;
  const std::string fen = "r3k2r/8/8/8/8/8/1p6/R3K2R b KQkq - 0 1";
  EXPECT_FALSE(game.start("not a fen"));
  ASSERT_TRUE(game.start(fen));
  EXPECT_EQ(game.positionCommand(), "position fen " + fen);
  EXPECT_EQ(game.legalMove("b2b1"), NoMove);  // a promotion names its piece
  EXPECT_EQ(game.legalMove("e8h8"), NoMove);  // castling is the king's two steps
  playAll(game, "b2b1n e1g1 e8c8");
  EXPECT_EQ(game.plies(), 3);
  EXPECT_EQ(game.positionCommand(), "position fen " + fen + " moves b2b1n e1g1 e8c8");
  EXPECT_EQ(game.sideToMove(), White);
}

TEST(MatchRules, Chess960CastlingIsTheKingTakingItsRook) {
  initProgramTables();
  // The king on c1 (c8): castling long leaves it where it stands and
  // moves the rook from a1 (a8) to d1 (d8).
  const std::string shredder = "r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R1K4R w HAha - 0 1";
  const std::string xfen = "r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R1K4R w KQkq - 0 1";
  ChessGame game;
  ASSERT_TRUE(game.start(xfen, true));
  EXPECT_TRUE(game.chess960());
  EXPECT_EQ(game.position().castling(), AllCastling);
  ASSERT_TRUE(game.start(shredder, true));
  EXPECT_EQ(game.position().castling(), AllCastling);
  EXPECT_EQ(game.legalMove("c1g1"), NoMove);  // the standard form names no castling here
  playAll(game, "c1h1 c8a8");
  EXPECT_EQ(game.position().toFen(), "2kr3r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - -");
  EXPECT_EQ(game.positionCommand(), "position fen " + shredder + " moves c1h1 c8a8");

  // Read as standard chess the same FEN castles nothing: the kings are off the e-file.
  ASSERT_TRUE(game.start(xfen));
  EXPECT_FALSE(game.chess960());
  EXPECT_EQ(game.position().castling(), 0);
}
