// Moves in algebraic notation, read with the legal moves of the position.
#include <gtest/gtest.h>

#include "datagen/san.h"
#include "movegen/notation.h"
#include "test_tables.h"

TEST(San, MovesReadAsTheLegalMoveTheyName) {
  initBoardTables();
  const char* const start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // Both white knights reach d2, both rooks a3.
  const char* const twins = "4k3/8/8/R7/8/8/8/RN2KN2 w - - 0 1";
  const char* const castles = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
  const char* const promotions = "1n2k3/P1P5/8/8/8/8/8/4K3 w - - 0 1";
  struct Case {
    const char* fen;
    bool chess960;
    const char* san;
    const char* uci;  // empty: no move
  } cases[] = {
      {start, false, "e4", "e2e4"},
      {start, false, "Nf3", "g1f3"},
      {start, false, "Ng1-f3", "g1f3"},
      {start, false, "Nf3!?", "g1f3"},
      {start, false, "e5", ""},
      {start, false, "Ke2", ""},
      {start, false, "Nd2", ""},  // a pawn stands there
      {start, false, "xyz", ""},
      {start, false, "", ""},
      {twins, false, "Nd2", ""},  // ambiguous
      {twins, false, "Nbd2", "b1d2"},
      {twins, false, "Nfd2", "f1d2"},
      {twins, false, "N1d2", ""},
      {twins, false, "R1a3", "a1a3"},
      {twins, false, "R5a3", "a5a3"},
      {twins, false, "Ra3", ""},
      {twins, false, "Ra1a3", "a1a3"},
      {castles, false, "O-O", "e1g1"},
      {castles, false, "O-O-O+", "e1c1"},
      {castles, false, "0-0", "e1g1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", false, "O-O", ""},
      // Chess960 castling is written as the king taking its own rook.
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true, "O-O", "e1g1"},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1", true, "O-O-O", "e1b1"},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, "exf6", "e5f6"},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", false, "exd6", ""},
      {promotions, false, "a8=Q", "a7a8q"},
      {promotions, false, "c8=N+", "c7c8n"},
      {promotions, false, "a8Q", "a7a8q"},
      {promotions, false, "axb8=R", "a7b8r"},
      {promotions, false, "cxb8=q", "c7b8q"},
      {promotions, false, "a8", ""},  // a pawn on the last rank must be promoted
      {promotions, false, "a8=K", ""},
      // The knight on c3 is pinned: only the other one can go to e2.
      {"4k3/8/8/b7/8/2N5/8/4K1N1 w - - 0 1", false, "Ne2", "g1e2"},
      {"4k3/8/8/8/8/8/3p4/6K1 b - - 0 1", false, "d1=Q+", "d2d1q"},
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, c.chess960)) << c.fen;
    Move m = moveFromSan(pos, c.san);
    EXPECT_EQ(m == NoMove ? "" : moveToUci(m, c.chess960), c.uci) << c.fen << " " << c.san;
  }
}
