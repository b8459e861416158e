#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "test_tables.h"

namespace {
Bitboard sq(std::initializer_list<int> squares) {
  Bitboard b = 0;
  for (int s : squares) b |= 1ULL << s;
  return b;
}
}  // namespace

TEST(Bitboards, SliderAttacksSeeTheFirstBlocker) {
  initBoardTables();
  EXPECT_EQ(rookAttacks(A1, 0), (FileABits | Rank1Bits) & ~sq({A1}));
  EXPECT_EQ(rookAttacks(A1, sq({A4})), sq({A2, A3, A4, B1, C1, D1, E1, F1, G1, H1}));
  Bitboard b = bishopAttacks(D4, sq({F6}));
  EXPECT_TRUE(b & sq({F6}));
  EXPECT_FALSE(b & sq({G7}));
  // Every square and blocker pattern along the lines agrees with a slow walk.
  for (Square s = 0; s < 64; ++s) {
    Bitboard occ = 0x0000241800182400ULL ^ (0x9ULL << s);
    Bitboard slow = 0;
    for (int d : {1, -1, 8, -8}) {
      for (Square t = s;;) {
        int f = fileOf(t);
        if ((d == 1 && f == 7) || (d == -1 && f == 0) || t + d < 0 || t + d > 63) break;
        t += d;
        slow |= 1ULL << t;
        if (occ & (1ULL << t)) break;
      }
    }
    EXPECT_EQ(rookAttacks(s, occ), slow) << s;
  }
}

TEST(Bitboards, MasksAndSteps) {
  initBoardTables();
  EXPECT_EQ(BetweenMask[A1][H8], sq({B2, C3, D4, E5, F6, G7}));
  EXPECT_EQ(BetweenMask[A1][B3], 0u);
  EXPECT_EQ(BetweenMask[E1][E2], 0u);
  EXPECT_EQ(StepAttacks[WhiteKnight][A1], sq({B3, C2}));
  EXPECT_EQ(StepAttacks[WhitePawn][H2], sq({G3}));
  EXPECT_EQ(StepAttacks[BlackPawn][A7], sq({B6}));
  EXPECT_EQ(AheadRanksMask[White][Rank8], 0u);
  EXPECT_EQ(AheadRanksMask[Black][Rank1], 0u);
  EXPECT_EQ(PassedPawnSpan[White][E4], (FileMask[FileD] | FileMask[FileE] | FileMask[FileF]) &
                                           ~(RankMask[0] | RankMask[1] | RankMask[2] | RankMask[3]));
  EXPECT_EQ(popCountMax15(0x7FFF), 15);
  EXPECT_EQ(popCount(~0ULL), 64);
}
