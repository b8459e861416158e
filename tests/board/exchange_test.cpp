// Static exchange evaluation.
#include <gtest/gtest.h>

#include "board/position.h"
#include "test_tables.h"

namespace {

// A move and the exchange it starts, from the mover's side.
struct SeeCase {
  const char* fen;
  Move move;
  Value see;
};

}  // namespace

TEST(Exchange, SeeAndSeeSign) {
  initBoardTables();
  const SeeCase cases[] = {
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", makeMove(E4, D5), 817 - 198},
      {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", makeMove(D2, D5), 198 - 2521},
      // The rook behind the capturing rook joins the exchange.
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", makeMove(D2, D5), 198},
      {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", makeMove(D2, D5), 198 - 1270},
      {"4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", makeMove(D1, D5), 198},
      // The king may not recapture into a defended square.
      {"8/8/8/3pk3/8/8/3R4/3RK3 w - - 0 1", makeMove(D2, D5), 198},
      {"8/8/4k3/3p4/2P5/8/3R4/4K3 w - - 0 1", makeMove(C4, D5), 198},
  };
  for (const SeeCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    EXPECT_EQ(pos.see(c.move), c.see) << c.fen;
  }
  Position pos;
  ASSERT_TRUE(pos.setFromFen("4k3/8/2p5/3n4/8/5B2/8/4K3 w - - 0 1", false));
  EXPECT_EQ(pos.seeSign(makeMove(F3, D5)), 1);  // bishop takes knight: no walk needed
  EXPECT_LT(pos.see(makeMove(F3, D5)), 836);
}

// The threshold form agrees with the full exchange on both sides of its
// value, including the moves its shortcuts settle (en passant, castling).
TEST(Exchange, SeeGeThresholds) {
  initBoardTables();
  const SeeCase cases[] = {
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", makeMove(E4, D5), 817 - 198},
      {"4k3/8/2p5/3p4/8/8/3Q4/4K3 w - - 0 1", makeMove(D2, D5), 198 - 2521},
      {"3rk3/3r4/8/3p4/8/8/3R4/3RK3 w - - 0 1", makeMove(D2, D5), 198 - 1270},
      // A quiet knight move onto a square a pawn guards.
      {"4k3/8/8/4p3/8/8/6N1/4K3 w - - 0 1", makeMove(G2, E3), 0},
      {"4k3/8/8/4p3/8/8/6N1/4K3 w - - 0 1", makeMove(G2, F4), -817},
      // En passant wins the pawn; the rook behind recaptures and loses.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", makeEnPassant(E5, D6), 198},
      {"3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", makeEnPassant(E5, D6), 0},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", makeCastling(E1, H1), 0},
  };
  for (const SeeCase& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    if (moveKind(c.move) != MoveCastling) {
      EXPECT_EQ(pos.see(c.move), c.see) << c.fen;
    }
    for (Value t : {c.see - 199, c.see - 1, c.see, c.see + 1, c.see + 199, Value(0)})
      EXPECT_EQ(pos.seeGe(c.move, t), c.see >= t) << c.fen << " threshold " << t;
  }
}
