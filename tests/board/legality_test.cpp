// Legality, gives-check and the validity test of arbitrary move words.
#include <gtest/gtest.h>

#include "board/check.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"
#include "test_tables.h"

namespace {
const char* Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1",             // en passant that blocks a check
    "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",                // en passant pinned along the rank
    "4k3/8/8/8/8/5n2/8/4K3 w - - 0 1",                // knight check
    "4k3/8/8/8/1b6/8/3P4/4K2r w - - 0 1",             // double check
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",             // castling through an attacked square
    "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",              // promotions both ways
};
const char* Positions960[] = {
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1",
    "q3k3/8/8/8/8/8/8/rR2K3 w B - 0 1",               // long castling exposed on the a-file
    "4k3/8/8/8/8/8/8/RK6 w A - 0 1",                  // king b1, rook a1
};

void checkEveryWord(const char* fen, bool chess960) {
  Position pos;
  ASSERT_TRUE(pos.setFromFen(fen, chess960)) << fen;
  LegalMoves legal(pos);
  for (int w = 0; w < 65536; ++w)
    ASSERT_EQ(isLegalMove(pos, w), legal.contains(w)) << fen << " move word " << w;
}
}  // namespace

TEST(Legality, EveryMoveWordIsValidExactlyWhenGenerated) {
  initBoardTables();
  for (const char* fen : Positions) checkEveryWord(fen, false);
  for (const char* fen : Positions960) checkEveryWord(fen, true);
}

TEST(Legality, TargetedCases) {
  initBoardTables();
  Position pos;
  ASSERT_TRUE(pos.setFromFen("8/8/8/KPp4r/8/8/8/7k w - c6 0 1", false));
  EXPECT_FALSE(pos.isLegal(makeEnPassant(B5, C6)));  // both pawns leave the rank
  ASSERT_TRUE(pos.setFromFen("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", false));
  EXPECT_FALSE(pos.isLegal(makeMove(E2, C3)));  // pinned knight
  ASSERT_TRUE(pos.setFromFen("4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", false));
  EXPECT_TRUE(pos.isLegal(makeMove(E2, E5)));  // pinned rook along the pin
  EXPECT_FALSE(pos.isLegal(makeMove(E2, D2)));
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/r3K3 w - - 0 1", false));
  EXPECT_TRUE(pos.isLegal(makeMove(E1, F1)));         // the king still hides f1
  EXPECT_FALSE(pos.isLegalEvasion(makeMove(E1, F1)));  // but it is on the rook's line
  EXPECT_TRUE(pos.isLegalEvasion(makeMove(E1, E2)));
  EXPECT_EQ(LegalMoves(pos).size(), 3);  // d2 e2 f2: d1 and f1 are on the rook's rank

  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", false));
  EXPECT_EQ(LegalMoves(pos).size(), 4);  // knight checks cannot be blocked
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/1b6/8/3P4/4K2r w - - 0 1", false));
  for (const ScoredMove& m : LegalMoves(pos)) EXPECT_EQ(moveFrom(m.move), E1);
}

TEST(Legality, GivesCheck) {
  initBoardTables();
  struct Case {
    const char* fen;
    Move move;
    bool check;
  } cases[] = {
      {"4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", makeMove(E2, E3), false},  // stays on the file
      {"4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", makeMove(E2, E4), false},
      {"4k3/8/8/8/8/5p2/4P3/4R1K1 w - - 0 1", makeMove(E2, F3), true},  // uncovers the rook
      {"8/2P5/8/8/8/8/8/1k2K3 w - - 0 1", makePromotion(C7, C8, Knight), false},
      {"8/2P5/1k6/8/8/8/8/4K3 w - - 0 1", makePromotion(C7, C8, Knight), true},
      {"8/2P5/8/8/8/8/8/2k1K3 w - - 0 1", makePromotion(C7, C8, Queen), true},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", makeCastling(E1, H1), true},   // rook lands on f1
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", makeCastling(E1, H1), false},
      {"7k/8/8/K2pP3/8/8/8/8 w - d6 0 1", makeEnPassant(E5, D6), false},
      {"8/8/8/K2pP2k/8/8/8/8 w - d6 0 1", makeEnPassant(E5, D6), false},
      {"8/8/8/R2pP2k/8/8/8/K7 w - d6 0 1", makeEnPassant(E5, D6), true},  // opens the rank
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    ASSERT_TRUE(isLegalMove(pos, c.move)) << c.fen;
    CheckContext ci(pos);
    EXPECT_EQ(pos.givesCheck(c.move, ci), c.check) << c.fen;
    PositionState st;
    pos.doMove(c.move, st, ci, pos.givesCheck(c.move, ci));
    EXPECT_EQ(pos.inCheck(), c.check) << c.fen;
  }
}

TEST(Legality, Chess960Castling) {
  initBoardTables();
  Position pos;
  // King b1 with its rook on a1 castles long to c1/d1.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/RK6 w A - 0 1", true));
  EXPECT_TRUE(LegalMoves(pos).contains(makeCastling(B1, A1)));
  // Read as a standard game the field grants nothing: there only a king on
  // e1 castles.
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/RK6 w A - 0 1", false));
  EXPECT_EQ(pos.castling(), 0);
  EXPECT_FALSE(LegalMoves(pos).contains(makeCastling(B1, A1)));
  // King e1 with the long rook on b1 may not castle while a queen stands on a1.
  ASSERT_TRUE(pos.setFromFen("q3k3/8/8/8/8/8/8/1R2K3 w B - 0 1", true));
  EXPECT_TRUE(LegalMoves(pos).contains(makeCastling(E1, B1)));
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/8/qR2K3 w B - 0 1", true));
  EXPECT_FALSE(LegalMoves(pos).contains(makeCastling(E1, B1)));
}
