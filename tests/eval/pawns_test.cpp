#include "eval/pawns.h"

#include <gtest/gtest.h>

#include "eval/weights.h"
#include "eval_test_env.h"

namespace {

class PawnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initEvalTestEnv();
    table.init();
  }
  PawnInfo& probe(const std::string& fen) {
    EXPECT_TRUE(pos.setFromFen(fen, false)) << fen;
    return *table.probe(pos);
  }

  PawnInfoTable table;
  Position pos;
};

constexpr Bitboard bit(Square s) { return 1ULL << s; }

// A position without pawns has pawn key 0, which must not match the
// zero-filled slot of a fresh table.
TEST_F(PawnsTest, NoPawns) {
  PawnInfo& e = probe("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  EXPECT_EQ(pos.pawnKey(), 0u);
  EXPECT_EQ(e.score, 0);
  EXPECT_EQ(e.passed[White] | e.passed[Black], 0u);
  EXPECT_EQ(e.pawnlessFiles[White], 0xFF);
  EXPECT_EQ(e.pawnlessFiles[Black], 0xFF);
  EXPECT_EQ(e.attackedSquares[White] | e.attackedSquares[Black], 0u);
}

TEST_F(PawnsTest, StructureScores) {
  struct Case {
    const char* fen;
    int mg, eg;  // after weighting by (233, 201)
  } cases[] = {
      // Start position: every pawn a chain member, both sides equal.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
      // One side's start pawns alone: chain members summing (102, -8).
      {"4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", 102 * 233 / 256, -8 * 201 / 256},
      // A lone a-pawn is isolated (and passed): (37, 45).
      {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", -37 * 233 / 256, -45 * 201 / 256},
      // Opposed isolated a-pawns cancel; the unopposed c-pawn costs (60, 52).
      {"4k3/p7/8/8/8/8/P1P5/4K3 w - - 0 1", -60 * 233 / 256, -52 * 201 / 256},
      // d3 is backward (49, 46), e4 a chain member (14, -1), e5 an opposed
      // isolated pawn (40, 35).
      {"4k3/8/8/4p3/4P3/3P4/8/4K3 w - - 0 1", (-49 + 14 + 40) * 233 / 256,
       (-46 - 1 + 35) * 201 / 256},
      // Doubled pawns: (23, 48) for the rear one, on top of both being isolated.
      {"4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1", -(23 + 2 * 60) * 233 / 256, -(48 + 2 * 52) * 201 / 256},
  };
  for (const Case& c : cases) {
    PawnInfo& e = probe(c.fen);
    EXPECT_EQ(mgValue(e.score), c.mg) << c.fen;
    EXPECT_EQ(egValue(e.score), c.eg) << c.fen;
  }
}

TEST_F(PawnsTest, PassedPawnsAndFiles) {
  PawnInfo& e5 = probe("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(e5.passed[White], bit(E5));
  EXPECT_EQ(e5.pawnlessFiles[White], 0xFF & ~(1 << FileE));
  EXPECT_EQ(e5.pawnlessFiles[Black], 0xFF & ~(1 << FileE));

  PawnInfo& e4 = probe("4k3/8/8/8/4P3/8/8/4K3 w - - 0 1");
  EXPECT_EQ(e4.pawnlessFiles[White], 0xFF & ~(1 << FileE));
  EXPECT_EQ(e4.pawnlessFiles[Black], 0xFF);

  // Of two passed pawns on a file only the front one counts.
  PawnInfo& doubled = probe("4k3/8/8/8/4P3/4P3/8/4K3 w - - 0 1");
  EXPECT_EQ(doubled.passed[White], bit(E4));

  // The d- and e-pawns stop each other; the advanced b-pawn clears its
  // file for White as well.
  PawnInfo& black = probe("4k3/8/8/4p3/8/3P4/1p6/4K3 w - - 0 1");
  EXPECT_EQ(black.passed[Black], bit(B2));
  EXPECT_EQ(black.passed[White], 0u);
  EXPECT_EQ(black.attackedSquares[White], bit(C4) | bit(E4));
  EXPECT_EQ(black.attackedSquares[Black], bit(D4) | bit(F4) | bit(A1) | bit(C1));
  EXPECT_EQ(black.pawnlessFiles[White], 0xFF & ~(1 << FileD) & ~(1 << FileB));
}

TEST_F(PawnsTest, KingShelter) {
  PawnInfo& e = probe("6k1/8/8/8/8/7P/5PP1/6K1 w - - 0 1");
  EXPECT_EQ(e.kingShelter(White, pos, G1), makeScore(160, 0));
  EXPECT_EQ(e.shelterKingSquare[White], G1);
  // Cached per king square, recomputed when the king moves.
  EXPECT_EQ(e.kingShelter(White, pos, G5), 0);
  EXPECT_EQ(e.kingShelter(White, pos, G1), makeScore(160, 0));

  PawnInfo& storm = probe("6k1/8/8/8/6p1/7P/5PP1/6K1 w - - 0 1");
  EXPECT_EQ(storm.kingShelter(White, pos, G1), makeScore(160 - 16, 0));
  // King on its second rank: rows 2, 3, 4 weigh 32, 32, 16.
  EXPECT_EQ(storm.kingShelter(White, pos, G2), makeScore(32 * 2 + 32 * 1 - 32 * 1 / 2, 0));
  // The same shelter seen from Black.
  PawnInfo& mirrored = probe("6k1/5pp1/7p/6P1/8/8/8/6K1 w - - 0 1");
  EXPECT_EQ(mirrored.kingShelter(Black, pos, G8), makeScore(160 - 16, 0));
}

}  // namespace
