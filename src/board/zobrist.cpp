/*
 * Fills the hashing tables from one generator with a fixed seed, so keys are identical in every
 * run as long as the order of draws stays unchanged.
 */
#include "board/zobrist.h"

Key ZobPiece[2][8][64];
Key ZobEnPassant[64];
Key ZobCastling[16];
Key ZobExclusion;

void initZobrist() {
  KeyGenerator rng;
  constexpr Key Mask = 0x7FFFFFFFFFFFFFFFULL;  // bit 63 is reserved for the side to move
  for (Color c = White; c <= Black; ++c)
    for (int t = 0; t < 8; ++t)
      for (Square s = 0; s < 64; ++s) ZobPiece[c][t][s] = rng.next() & Mask;
  for (Square s = 0; s < 64; ++s) ZobEnPassant[s] = rng.next() & Mask;
  for (int i = 0; i < 16; ++i) ZobCastling[i] = rng.next() & Mask;
  ZobExclusion = rng.next() & Mask;
}
