#include "eval/kpk.h"

#include <vector>

#include "board/bitboard.h"

uint32_t KpkBitbase[KpkIndexCount / 32];

namespace {

enum KpkResult : uint8_t { KpkUnknown, KpkInvalid, KpkWin, KpkLoss, KpkDraw };

struct Placement {
  int stm;
  Square bk, wk, p;
};

Placement decode(int i) {
  int slot = (i / 8192) % 24;
  return {i & 1, (i / 2) & 63, (i / 128) & 63, makeSquare(slot & 3, slot / 4 + 1)};
}

KpkResult initialResult(const Placement& x) {
  if (x.wk == x.p || x.wk == x.bk || x.bk == x.p) return KpkInvalid;
  Bitboard wkAttacks = StepAttacks[WhiteKing][x.wk];
  Bitboard bkAttacks = StepAttacks[BlackKing][x.bk];
  Bitboard pawnAttacks = StepAttacks[WhitePawn][x.p];
  if (x.stm == 1) {
    if (bkAttacks & SquareMask[x.wk]) return KpkInvalid;
    if (!(bkAttacks & ~(wkAttacks | pawnAttacks))) return KpkDraw;
    if ((bkAttacks & SquareMask[x.p]) && !(wkAttacks & SquareMask[x.p])) return KpkDraw;
    return KpkUnknown;
  }
  if ((wkAttacks | pawnAttacks) & SquareMask[x.bk]) return KpkInvalid;
  if (x.wk == A8 && x.p == A7 && (x.bk == C7 || x.bk == C8)) return KpkDraw;
  if (rankOf(x.p) == Rank7 && x.wk != x.p + 8 &&
      (distance(x.bk, x.p + 8) > 1 || (wkAttacks & SquareMask[x.p + 8])))
    return KpkWin;
  return KpkUnknown;
}

// The placements that share a pawn square, a White king square and a side
// to move, as sets of Black king squares: a pass of the iteration then
// treats 64 placements with a few word operations.
struct KpkBlock {
  Bitboard won = 0;  // White to move wins, or Black to move loses
  Bitboard drawn = 0;
  Bitboard unknown = 0;
};

class KpkBlocks {
 public:
  KpkBlocks() : blocks_(24 * 64 * 2) {}
  KpkBlock& at(int slot, Square wk, int stm) { return blocks_[(slot * 64 + wk) * 2 + stm]; }

 private:
  std::vector<KpkBlock> blocks_;
};

// The squares whose king step in one of the directions -9, -8, -7, -1 (or
// +1, +7, +8, +9 for the later ones) lands in b.
Bitboard earlierNeighbours(Bitboard b) {
  return ((b << 1) & ~FileABits) | ((b << 7) & ~FileHBits) | (b << 8) | ((b << 9) & ~FileABits);
}
Bitboard laterNeighbours(Bitboard b) {
  return ((b >> 1) & ~FileHBits) | ((b >> 7) & ~FileABits) | (b >> 8) | ((b >> 9) & ~FileHBits);
}

// Settles the block's unknown placements that are in `won` or in `drawn`;
// true when there were any.
bool settle(KpkBlock& block, Bitboard won, Bitboard drawn) {
  won &= block.unknown;
  drawn &= block.unknown & ~won;
  block.won |= won;
  block.drawn |= drawn;
  block.unknown &= ~(won | drawn);
  return (won | drawn) != 0;
}

// One pass over every placement in index order, the same as visiting the
// indices one by one: a White-to-move placement looks only at blocks of
// another king or pawn square, which come wholly before or after its own;
// a Black-to-move one looks at the White-to-move placements of its own
// block, whose earlier Black king squares this pass has already visited.
bool iterate(KpkBlocks& blocks) {
  bool changed = false;
  for (int slot = 0; slot < 24; ++slot) {
    const Square p = makeSquare(slot & 3, slot / 4 + 1);
    const Rank rank = rankOf(p);
    for (Square wk = 0; wk < 64; ++wk) {
      KpkBlock& w = blocks.at(slot, wk, 0);
      KpkBlock& b = blocks.at(slot, wk, 1);
      const KpkBlock before = w;

      if (w.unknown) {
        Bitboard lossSeen = 0, unknownSeen = 0;
        auto look = [&](const KpkBlock& next, Bitboard only) {
          lossSeen |= next.won & only;
          unknownSeen |= next.unknown & only;
        };
        for (Bitboard k = StepAttacks[WhiteKing][wk]; k;)
          look(blocks.at(slot, popLsb(k), 1), ~0ULL);
        if (rank >= Rank2 && rank <= Rank6) {
          look(blocks.at(slot + 4, wk, 1), ~0ULL);
          if (rank == Rank2 && wk != p + 8) look(blocks.at(slot + 8, wk, 1), ~SquareMask[p + 8]);
        }
        changed |= settle(w, lossSeen, ~(lossSeen | unknownSeen));
      }

      if (b.unknown) {
        Bitboard drawSeen = earlierNeighbours(w.drawn) | laterNeighbours(before.drawn);
        Bitboard unknownSeen = earlierNeighbours(w.unknown) | laterNeighbours(before.unknown);
        changed |= settle(b, ~(drawSeen | unknownSeen), drawSeen);
      }
    }
  }
  return changed;
}

}  // namespace

// Retrograde classification: start from the placements whose result is
// immediate and sweep until nothing changes. Sweeping in index order lets a
// result found early in a pass feed later entries of the same pass.
KpkBuildStats initKpk() {
  KpkBlocks blocks;
  for (int i = 0; i < KpkIndexCount; ++i) {
    const Placement x = decode(i);
    KpkBlock& block = blocks.at(i / 8192, x.wk, x.stm);
    switch (initialResult(x)) {
      case KpkUnknown: block.unknown |= SquareMask[x.bk]; break;
      case KpkWin:
      case KpkLoss: block.won |= SquareMask[x.bk]; break;
      case KpkDraw: block.drawn |= SquareMask[x.bk]; break;
      case KpkInvalid: break;
    }
  }

  int passes = 1;
  while (iterate(blocks)) ++passes;

  int unknown = 0;
  for (uint32_t& w : KpkBitbase) w = 0;
  for (int slot = 0; slot < 24; ++slot)
    for (Square wk = 0; wk < 64; ++wk)
      for (int stm = 0; stm < 2; ++stm) {
        const KpkBlock& block = blocks.at(slot, wk, stm);
        unknown += popCount(block.unknown);
        for (Bitboard b = block.won; b;) {
          int i = 8192 * slot + 128 * wk + 2 * popLsb(b) + stm;
          KpkBitbase[i >> 5] |= 1u << (i & 31);
        }
      }
  return {passes, unknown};
}
