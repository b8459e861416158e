/*
 * Checks what the material table derives from piece counts alone: imbalance, phase, space factor,
 * the endgame functions chosen and the default scale factors. The fixture's probe loads a FEN into
 * the shared pos and returns the table entry for it, so a test that then asks pos for a key or a
 * phase has to probe first. Rows of FENs carry the cases, and each failure message names its FEN.
 * The last test goes round the table and compares keys built from piece letters with the keys of
 * real positions.
 */
#include "eval/material.h"

#include <gtest/gtest.h>

#include "eval_test_env.h"

namespace {

// For functions that the tests can't name by address, so only their dynamic type can be compared.
// E is given by the caller and B is deduced; B must be polymorphic for dynamic_cast to compile. A
// null pointer yields false.
template <typename E, typename B>
bool isKind(const B* p) {
  return dynamic_cast<const E*>(p) != nullptr;
}

using MaterialTest = MaterialTableTest;

TEST_F(MaterialTest, StartPosition) {
  const MaterialInfo& e = probe("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EXPECT_EQ(e.imbalance, 0);
  EXPECT_EQ(e.phase, 128);
  EXPECT_EQ(e.spaceFactor, 64);
  EXPECT_EQ(e.evalFn, nullptr);
  EXPECT_EQ(e.scaleFn[White], nullptr);
  EXPECT_EQ(e.scaleFn[Black], nullptr);
  EXPECT_EQ(e.defaultScale[White], 64);
  EXPECT_EQ(e.defaultScale[Black], 64);
}

// Bare kings have material key 0, which must not match the zero-filled
// slot of a fresh table (its default scales would be 0).
TEST_F(MaterialTest, BareKingsGetAFilledEntry) {
  const MaterialInfo& e = probe("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(pos.materialKey(), 0u);
  EXPECT_EQ(e.key, 0u);
  EXPECT_EQ(e.defaultScale[White], 64);
  EXPECT_EQ(e.defaultScale[Black], 64);
  EXPECT_EQ(e.evalFn, &MinorsOnlyFn);
}

// The first argument holds the counts of the side being scored, the second those of its opponent,
// so swapping them gives the other side's sum.
TEST_F(MaterialTest, ImbalanceOfMaterialSets) {
  // Counts: bishop pair, pawns, knights, bishops, rooks, queens.
  const int a[6] = {1, 8, 1, 2, 2, 1}, b[6] = {0, 8, 2, 1, 2, 1};
  EXPECT_EQ(imbalanceOf(a, b), 9159);
  EXPECT_EQ(imbalanceOf(b, a), 8454);
  const int c[6] = {0, 6, 2, 1, 2, 1}, d[6] = {1, 7, 2, 2, 1, 1};
  EXPECT_EQ(imbalanceOf(c, d), 6110);
  EXPECT_EQ(imbalanceOf(d, c), 8334);

  // The entry holds White's sum less Black's, divided by 16. The first row has the sets a and b
  // from above: (9159 - 8454) / 16 = 705 / 16 = 44. The third has c and d: (6110 - 8334) / 16 =
  // -139 exactly.
  struct Case {
    const char* fen;
    int imbalance;
  } cases[] = {
      {"rnbqk1nr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1", 44},
      {"r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQK1NR w KQkq - 0 1", -44},  // towards zero
      {"1nbqkbnr/ppppppp1/8/8/8/8/PPPPPP2/RNBQK1NR w - - 0 1", -139},
  };
  for (const Case& c : cases) EXPECT_EQ(probe(c.fen).imbalance, c.imbalance) << c.fen;
}

TEST_F(MaterialTest, PhaseFollowsNonPawnMaterial) {
  // Both sides' pieces are summed, 3998 is taken off and the rest is scaled so that 11583 gives
  // 128. A lone queen stays below the lower bound, 2521 - 3998 < 0, and is held at 0. The third
  // row gives 1899 * 128 / 11583 = 20, cut down from 20.98.
  struct Case {
    const char* fen;
    Phase phase;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 128},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0},
      {"3rkb2/8/8/8/8/8/8/R2QK3 w - - 0 1", (2521 + 1270 + 1270 + 836 - 3998) * 128 / 11583},
      {"r2qk2r/8/8/8/8/8/8/R2QKB1R w - - 0 1", (2 * 2521 + 4 * 1270 + 836 - 3998) * 128 / 11583},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probe(c.fen).phase, c.phase) << c.fen;
    // Reads the position that probe has just loaded, so the direct calculation and the stored
    // entry must agree.
    EXPECT_EQ(MaterialInfoTable::gamePhase(pos), c.phase) << c.fen;
  }
}

TEST_F(MaterialTest, EndgameKnowledgeByMaterial) {
  // The array index is the side with the extra material, not the side to move: White is to move in
  // both of these positions.
  EXPECT_EQ(probe("8/8/8/4k3/8/8/8/R3K3 w - - 0 1").evalFn, &MateLoneKingFns[White]);
  EXPECT_EQ(probe("8/8/8/4k3/8/8/8/r3K3 w - - 0 1").evalFn, &MateLoneKingFns[Black]);
  // A registered code comes before the lone-king rule.
  const MaterialInfo& krkp = probe("8/8/8/4k3/8/p7/8/R3K3 w - - 0 1");
  ASSERT_NE(krkp.evalFn, nullptr);
  EXPECT_NE(krkp.evalFn, &MateLoneKingFns[White]);
  // The second pair of parentheses keeps the comma between the template arguments from splitting
  // the macro's argument.
  EXPECT_TRUE((isKind<Endgame<Value, KRKP>>(krkp.evalFn)));
  EXPECT_EQ(krkp.evalFn->side(), White);
  EXPECT_EQ(probe("8/8/8/4k3/8/8/8/N3K3 w - - 0 1").evalFn, &MinorsOnlyFn);
  EXPECT_EQ(probe("8/8/8/4k3/3n4/8/8/B3K3 w - - 0 1").evalFn, &MinorsOnlyFn);

  const MaterialInfo& kpkp = probe("8/8/4p3/4k3/8/8/4P3/4K3 w - - 0 1");
  // With pawns on both sides each colour gets its own scale function. Against a bare king, below,
  // only the side with the pawns has one, and a single pawn is settled by a value function
  // instead.
  EXPECT_EQ(kpkp.scaleFn[White], &PawnVsPawnFns[White]);
  EXPECT_EQ(kpkp.scaleFn[Black], &PawnVsPawnFns[Black]);
  const MaterialInfo& kppk = probe("8/8/8/4k3/8/3P4/4P3/4K3 w - - 0 1");
  EXPECT_EQ(kppk.scaleFn[White], &PawnsOnlyFns[White]);
  EXPECT_EQ(kppk.scaleFn[Black], nullptr);
  EXPECT_TRUE((isKind<Endgame<Value, KPK>>(probe("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1").evalFn)));

  EXPECT_EQ(probe("8/8/8/4k3/8/8/P7/1B2K3 w - - 0 1").scaleFn[White], &BishopAndPawnsFns[White]);
  // The slot belongs to the side with the queen, though the pawn is the defender's.
  EXPECT_EQ(probe("4k3/p6r/8/8/8/8/8/Q3K3 w - - 0 1").scaleFn[White], &QueenVsRookPawnsFns[White]);
  EXPECT_EQ(probe("4k3/7q/8/8/8/8/P6R/4K3 w - - 0 1").scaleFn[Black], &QueenVsRookPawnsFns[Black]);

  const MaterialInfo& krpkr = probe("4k3/7r/8/8/8/8/P7/R3K3 w - - 0 1");
  ASSERT_NE(krpkr.scaleFn[White], nullptr);
  EXPECT_TRUE((isKind<Endgame<ScaleFactor, KRPKR>>(krpkr.scaleFn[White])));
  // The same material as KRPKR with the colours exchanged: the function must land in Black's slot
  // and report Black as its side, leaving White's slot empty.
  const MaterialInfo& krkrp = probe("4k3/p6r/8/8/8/8/8/R3K3 w - - 0 1");
  ASSERT_NE(krkrp.scaleFn[Black], nullptr);
  EXPECT_EQ(krkrp.scaleFn[Black]->side(), Black);
  EXPECT_EQ(krkrp.scaleFn[White], nullptr);
}

// White has no pawns in these rows, and a lead in pieces alone may be too small to win. A scale of
// 64 leaves the score whole and 0 makes it a draw; 12, for instance, keeps 12/64 of it. Black is
// not ahead in pieces in any row and so keeps 64.
TEST_F(MaterialTest, PawnlessAdvantageScales) {
  struct Case {
    const char* fen;
    int white, black;
  } cases[] = {
      {"4k3/8/8/3np3/8/8/8/N3K3 w - - 0 1", 64, 64},     // not strictly ahead
      {"4k3/8/8/3pp3/8/8/8/N3K3 w - - 0 1", 0, 64},      // a knight cannot win
      {"4k3/8/8/3b4/8/8/8/R3K3 w - - 0 1", 64, 64},      // registered: KRKB
      {"4k3/8/8/3np3/8/8/8/RB2K3 w - - 0 1", 64, 64},    // ahead by more than a bishop
      {"4k3/8/3n4/8/8/8/8/1R2K3 w - - 0 1", 64, 64},     // registered: KRKN
      {"4k3/8/3rb3/8/8/8/8/RB2K1B1 w - - 0 1", 32, 64},  // two bishops
      {"4k3/8/3r4/8/8/8/8/RB2K3 w - - 0 1", 12, 64},
      {"4k3/8/3r4/8/8/8/8/RN2K3 w - - 0 1", 6, 64},
  };
  for (const Case& c : cases) {
    const MaterialInfo& e = probe(c.fen);
    EXPECT_EQ(e.defaultScale[White], c.white) << c.fen;
    EXPECT_EQ(e.defaultScale[Black], c.black) << c.fen;
  }
}

TEST_F(MaterialTest, CodesAndTheirMirrors) {
  // The mirror swaps the two halves, which meet at the second K: KBP + KN becomes KN + KBP.
  EXPECT_EQ(mirrorCode("KPK"), "KKP");
  EXPECT_EQ(mirrorCode("KBPKN"), "KNKBP");
  struct Case {
    const char* code;
    const char* fen;
  } cases[] = {
      {"KPK", "8/8/8/8/8/8/4P3/K6k w - - 0 1"},
      {"KKP", "8/4p3/8/8/8/8/8/K6k w - - 0 1"},
      {"KBPKN", "8/8/8/3n4/8/8/4P3/KB5k w - - 0 1"},
      {"KRPPKRP", "r6k/4p3/8/8/8/3PP3/8/KR6 w - - 0 1"},
  };
  // The first half of a code stands for White's pieces and the second for Black's. Squares play no
  // part in the key, so any placement with the right counts will do.
  for (const Case& c : cases) {
    ASSERT_TRUE(pos.setFromFen(c.fen, false)) << c.fen;
    EXPECT_EQ(codeToKey(c.code), pos.materialKey()) << c.code;
  }
}

}  // namespace
