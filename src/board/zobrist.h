// Hashing keys, filled once at start-up.
#pragma once

#include "board/types.h"

// The small fast generator used for the keys; the weakened levels' pick and the book's
// random choice run their own instances of it.
struct KeyGenerator {
  uint64_t a = 0xF1EA5EEDULL, b = 0xD4E12C77ULL, c = 0xD4E12C77ULL, d = 0xD4E12C77ULL;

  KeyGenerator() {
    for (int i = 0; i < 73; ++i) next();
  }
  static constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t next() {
    uint64_t e = a - rotl(b, 7);
    a = b ^ rotl(c, 13);
    b = c + rotl(d, 37);
    c = d + e;
    d = e + a;
    return d;
  }
};

extern Key ZobPiece[2][8][64];
extern Key ZobEnPassant[64];
extern Key ZobCastling[16];
extern Key ZobExclusion;
constexpr Key ZobSide = 0x8000000000000000ULL;

void initZobrist();
