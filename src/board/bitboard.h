// Board geometry: masks, step attacks and slider attacks, all filled once by
// initBitboards() and read-only afterwards.
#pragma once

#include <bit>
#ifdef __BMI2__
#include <immintrin.h>
#endif

#include "board/types.h"

extern Bitboard SquareMask[64];
extern Bitboard ClearSquareMask[64];
extern Bitboard FileMask[8];
extern Bitboard RankMask[8];
extern Bitboard AdjacentFilesMask[8];
extern Bitboard FileAndAdjacentMask[8];
extern Bitboard AheadRanksMask[2][8];
extern Bitboard AheadSameFileMask[2][64];
extern Bitboard PassedPawnSpan[2][64];
extern Bitboard AttackSpan[2][64];
extern Bitboard SquareColorMask[2];
extern Bitboard BetweenMask[64][64];
extern Bitboard StepAttacks[16][64];
extern Bitboard RookEmptyAttacks[64];
extern Bitboard BishopEmptyAttacks[64];
extern Bitboard QueenEmptyAttacks[64];
extern Bitboard RookMask[64];
extern Bitboard BishopMask[64];
extern const uint64_t RookMagic[64];
extern const uint64_t BishopMagic[64];
extern const int RookShift[64];
extern const int BishopShift[64];
extern int RookOffset[64];
extern int BishopOffset[64];
extern Bitboard RookAttackTable[102400];
extern Bitboard BishopAttackTable[5248];
#ifdef __BMI2__
// Indexed by the occupancy bits under the mask, packed with PEXT: the same
// blocks as the magic tables, in the order of the blocker subsets.
extern Bitboard RookPextTable[102400];
extern Bitboard BishopPextTable[5248];
#endif
extern uint8_t ByteBitCount[256];

constexpr Bitboard FileABits = 0x0101010101010101ULL;
constexpr Bitboard FileHBits = FileABits << 7;
constexpr Bitboard Rank1Bits = 0xFFULL;
constexpr Bitboard Rank8Bits = Rank1Bits << 56;
constexpr Bitboard BoardEdge = 0xFF818181818181FFULL;
constexpr Bitboard DarkSquares = 0xAA55AA55AA55AA55ULL;

void initBitboards();

// Counting and scanning. std::popcount and std::countr_zero become single
// instructions when the build targets them; the counts are the same either way.
inline int popCount(Bitboard b) { return std::popcount(b); }
// For sets known to hold at most 15 squares (mobility and other small sets).
inline int popCountMax15(Bitboard b) { return std::popcount(b); }
inline Square lsb(Bitboard b) { return std::countr_zero(b); }
inline Square popLsb(Bitboard& b) {
  Square s = std::countr_zero(b);
  b &= b - 1;
  return s;
}
inline bool moreThanOne(Bitboard b) { return (b & (b - 1)) != 0; }

constexpr int squareColor(Square s) { return (s + (s >> 3)) & 1; }

// Magic multiplication works on every processor; where the build targets
// BMI2, one PEXT instruction replaces the multiply and shift. Both give the
// same attack sets, and both are compiled so that tests can compare them.
inline Bitboard rookAttacksMagic(Square s, Bitboard occupied) {
  return RookAttackTable[RookOffset[s] +
                         (((occupied & RookMask[s]) * RookMagic[s]) >> RookShift[s])];
}
inline Bitboard bishopAttacksMagic(Square s, Bitboard occupied) {
  return BishopAttackTable[BishopOffset[s] +
                           (((occupied & BishopMask[s]) * BishopMagic[s]) >> BishopShift[s])];
}
#ifdef __BMI2__
inline Bitboard rookAttacksPext(Square s, Bitboard occupied) {
  return RookPextTable[RookOffset[s] + _pext_u64(occupied, RookMask[s])];
}
inline Bitboard bishopAttacksPext(Square s, Bitboard occupied) {
  return BishopPextTable[BishopOffset[s] + _pext_u64(occupied, BishopMask[s])];
}
inline Bitboard rookAttacks(Square s, Bitboard occupied) { return rookAttacksPext(s, occupied); }
inline Bitboard bishopAttacks(Square s, Bitboard occupied) {
  return bishopAttacksPext(s, occupied);
}
#else
inline Bitboard rookAttacks(Square s, Bitboard occupied) { return rookAttacksMagic(s, occupied); }
inline Bitboard bishopAttacks(Square s, Bitboard occupied) {
  return bishopAttacksMagic(s, occupied);
}
#endif
inline Bitboard queenAttacks(Square s, Bitboard occupied) {
  return rookAttacks(s, occupied) | bishopAttacks(s, occupied);
}

// Shift a set one rank towards the enemy side of colour c.
template <Color C>
constexpr Bitboard shiftUp(Bitboard b) {
  return C == White ? b << 8 : b >> 8;
}
inline Bitboard shiftUp(Color c, Bitboard b) { return c == White ? b << 8 : b >> 8; }
inline Bitboard shiftDown(Color c, Bitboard b) { return c == White ? b >> 8 : b << 8; }

// Squares attacked by a set of pawns of colour c.
inline Bitboard pawnAttacksOf(Color c, Bitboard pawns) {
  return c == White ? ((pawns & ~FileHBits) << 9) | ((pawns & ~FileABits) << 7)
                    : ((pawns & ~FileABits) >> 9) | ((pawns & ~FileHBits) >> 7);
}

inline bool aligned(Square a, Square b, Square c) {
  return (BetweenMask[a][b] & SquareMask[c]) || (BetweenMask[a][c] & SquareMask[b]) ||
         (BetweenMask[b][c] & SquareMask[a]);
}
