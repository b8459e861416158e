#include <gtest/gtest.h>

#include "board/bitboard.h"
#include "test_tables.h"

namespace {
Bitboard sq(std::initializer_list<int> squares) {
  Bitboard b = 0;
  for (int s : squares) b |= 1ULL << s;
  return b;
}

// Slider attacks walked square by square, up to and including the first
// occupied square in each direction.
Bitboard slowSlide(Square s, Bitboard occ, bool rook) {
  static const int RookSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  static const int BishopSteps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  Bitboard result = 0;
  for (const auto& d : rook ? RookSteps : BishopSteps) {
    for (int f = fileOf(s) + d[0], r = rankOf(s) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
         f += d[0], r += d[1]) {
      result |= 1ULL << makeSquare(f, r);
      if (occ & (1ULL << makeSquare(f, r))) break;
    }
  }
  return result;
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
    EXPECT_EQ(rookAttacks(s, occ), slowSlide(s, occ, true)) << s;
  }
}

// Every blocker subset of every square's mask, with stray pieces off the
// mask, through the magic look-up and, where the build has it, PEXT.
TEST(Bitboards, SliderLookUpsAgreeOnEveryBlockerSubset) {
  initBoardTables();
  uint64_t stray = 0x9E3779B97F4A7C15ULL;
  for (Square s = 0; s < 64; ++s)
    for (bool rook : {true, false}) {
      Bitboard mask = rook ? RookMask[s] : BishopMask[s];
      Bitboard subset = 0;
      do {
        stray = stray * 6364136223846793005ULL + 1442695040888963407ULL;
        Bitboard occ = subset | (stray & ~mask);
        Bitboard magic = rook ? rookAttacksMagic(s, occ) : bishopAttacksMagic(s, occ);
        ASSERT_EQ(magic, slowSlide(s, occ, rook)) << s << " " << occ;
#ifdef __BMI2__
        ASSERT_EQ(rook ? rookAttacksPext(s, occ) : bishopAttacksPext(s, occ), magic)
            << s << " " << occ;
#endif
        subset = (subset - mask) & mask;
      } while (subset);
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
