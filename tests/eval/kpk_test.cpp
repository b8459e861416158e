#include "eval/kpk.h"

#include <gtest/gtest.h>

#include <bit>

#include "eval_test_env.h"

namespace {

class KpkTest : public ::testing::Test {
 protected:
  void SetUp() override { initEvalTestEnv(); }
};

TEST_F(KpkTest, BuildReachesTheKnownFigures) {
  const KpkBuildStats stats = initKpk();
  EXPECT_EQ(stats.passes, 30);
  EXPECT_EQ(stats.unknownLeft, 17826);
  int bits = 0;
  for (uint32_t w : KpkBitbase) bits += std::popcount(w);
  EXPECT_EQ(bits, 111282);
}

TEST_F(KpkTest, KnownWinsAndDraws) {
  struct Case {
    Square wk, p, bk;
    Color stm;
    bool win;
  } cases[] = {
      {A8, A7, C7, White, false},  // the king shuts itself in
      {D5, D4, D7, White, false},  // opposition with White to move
      {D5, D4, D7, Black, true},  {D6, D5, D8, White, true}, {D6, D5, D8, Black, true},
      {E1, B5, G2, White, true},   // the defending king is outside the pawn's square
      {C6, C7, A8, White, true},   // promotion cannot be stopped
      {B6, A6, A8, White, false},  // rook pawn with the king in the corner
      {B6, A6, A8, Black, false}, {D4, D2, D7, White, true},  // king two ranks in front of its pawn
      {A1, D6, D7, Black, false},                             // the undefended pawn falls
  };
  for (const Case& c : cases)
    EXPECT_EQ(probeKpk(c.wk, c.p, c.bk, c.stm), c.win)
        << squareText(c.wk) << " " << squareText(c.p) << " " << squareText(c.bk) << " stm "
        << c.stm;
}

TEST_F(KpkTest, PlacementsWithTwoPiecesOnOneSquareAreNotWins) {
  for (int i = 0; i < KpkIndexCount; ++i) {
    int stm = i & 1;
    Square bk = (i / 2) & 63, wk = (i / 128) & 63;
    int slot = i / 8192;
    Square p = makeSquare(slot & 3, slot / 4 + 1);
    ASSERT_EQ(kpkIndex(wk, bk, p, stm), i);
    if (wk == bk || wk == p || bk == p) {
      ASSERT_FALSE(probeKpk(wk, p, bk, stm)) << i;
    }
  }
}

}  // namespace
