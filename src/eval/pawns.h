// Everything that depends only on where the pawns stand, cached per thread
// by pawn key: structure score, passed pawns, pawn attacks, files without
// own pawns, and a per-side cache of the king's pawn shelter.
#pragma once

#include "board/position.h"
#include "eval/hash_table.h"

struct PawnInfo {
  Key key;
  Bitboard passed[2];
  Bitboard attackedSquares[2];
  Square shelterKingSquare[2];
  Score score;
  int pawnlessFiles[2];
  Score shelter[2];

  // Cached for the king square it was computed for.
  Score kingShelter(Color c, const Position& pos, Square k) {
    if (shelterKingSquare[c] != k) {
      shelterKingSquare[c] = k;
      shelter[c] = computeShelter(c, pos, k);
    }
    return shelter[c];
  }

 private:
  Score computeShelter(Color c, const Position& pos, Square k) const;
};
static_assert(sizeof(PawnInfo) == 72);

class PawnInfoTable : public SimpleHash<PawnInfo, 16384> {
 public:
  void init() { allocateEntries(); }
  PawnInfo* probe(const Position& pos) const {
    PawnInfo* e = slot(pos.pawnKey());
    if (e->key != pos.pawnKey()) fill(e, pos);
    return e;
  }

 private:
  void fill(PawnInfo* e, const Position& pos) const;
};
