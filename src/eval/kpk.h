// King and pawn against king, solved once at start-up: one bit per
// placement, set when the side with the pawn wins.
#pragma once

#include "board/types.h"

// Positions are normalised: the pawn side is White, the pawn on files a..d
// and ranks 2..7; stm 0 = White to move, 1 = Black.
constexpr int kpkIndex(Square wk, Square bk, Square p, int stm) {
  return stm + 2 * bk + 128 * wk + 8192 * fileOf(p) + 32768 * (rankOf(p) - 1);
}
constexpr int KpkIndexCount = 196608;

extern uint32_t KpkBitbase[KpkIndexCount / 32];

// Figures of a build, for checking it.
struct KpkBuildStats {
  int passes = 0;
  int unknownLeft = 0;
};

// Needs initBitboards(). Building again writes the same bits.
KpkBuildStats initKpk();

inline bool probeKpk(Square wk, Square p, Square bk, Color stm) {
  int i = kpkIndex(wk, bk, p, stm);
  return (KpkBitbase[i >> 5] >> (i & 31)) & 1;
}
