#include "eval/kpk.h"

#include <vector>

#include "board/bitboard.h"

uint32_t KpkBitbase[KpkIndexCount / 32];
KpkBuildStats KpkStats;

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

// One step of the backward iteration for an entry still unknown.
KpkResult classify(const std::vector<KpkResult>& r, const Placement& x) {
  bool unknownSeen = false;
  if (x.stm == 0) {
    auto look = [&](int i) {
      if (r[i] == KpkLoss) return true;
      if (r[i] == KpkUnknown) unknownSeen = true;
      return false;
    };
    for (Bitboard b = StepAttacks[WhiteKing][x.wk]; b;)
      if (look(kpkIndex(popLsb(b), x.bk, x.p, 1))) return KpkWin;
    Rank rank = rankOf(x.p);
    if (rank >= Rank2 && rank <= Rank6) {
      if (look(kpkIndex(x.wk, x.bk, x.p + 8, 1))) return KpkWin;
      if (rank == Rank2 && x.wk != x.p + 8 && x.bk != x.p + 8 &&
          look(kpkIndex(x.wk, x.bk, x.p + 16, 1)))
        return KpkWin;
    }
    return unknownSeen ? KpkUnknown : KpkDraw;
  }
  for (Bitboard b = StepAttacks[BlackKing][x.bk]; b;) {
    KpkResult v = r[kpkIndex(x.wk, popLsb(b), x.p, 0)];
    if (v == KpkDraw) return KpkDraw;
    if (v == KpkUnknown) unknownSeen = true;
  }
  return unknownSeen ? KpkUnknown : KpkLoss;
}

}  // namespace

// Retrograde classification: start from the placements whose result is
// immediate and sweep until nothing changes. Sweeping in index order lets a
// result found early in a pass feed later entries of the same pass.
void initKpk() {
  std::vector<KpkResult> r(KpkIndexCount);
  for (int i = 0; i < KpkIndexCount; ++i) r[i] = initialResult(decode(i));

  int passes = 0;
  bool changed = true;
  while (changed) {
    changed = false;
    ++passes;
    for (int i = 0; i < KpkIndexCount; ++i) {
      if (r[i] != KpkUnknown) continue;
      KpkResult v = classify(r, decode(i));
      if (v != KpkUnknown) {
        r[i] = v;
        changed = true;
      }
    }
  }

  int unknown = 0;
  for (uint32_t& w : KpkBitbase) w = 0;
  for (int i = 0; i < KpkIndexCount; ++i) {
    if (r[i] == KpkWin || r[i] == KpkLoss) KpkBitbase[i >> 5] |= 1u << (i & 31);
    if (r[i] == KpkUnknown) ++unknown;
  }
  KpkStats = {passes, unknown};
}
