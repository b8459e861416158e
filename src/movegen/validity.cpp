/*
 * Tests single moves and whole positions against the rules. isLegalMove filters by ownership,
 * movement and blocking before the final king safety test, and builds the legal list only for
 * special kinds; isMate builds it only in check, and isDraw asks isMate only once rule50 reaches
 * 100.
 */
#include "movegen/validity.h"

#include <algorithm>

#include "movegen/movegen.h"

bool isLegalMove(const Position& pos, Move m) {
  const Color us = pos.sideToMove(), them = us ^ 1;
  const Square from = moveFrom(m), to = moveTo(m);

  // Special moves are rare here: compare against the generated list.
  if (moveKind(m) != MoveNormal) return LegalMoves(pos).contains(m);
  if (m & 0x3000) return false;  // promotion bits without the promotion kind

  const Piece pc = pos.pieceOn(from);
  if (pc == NoPiece || colorOf(pc) != us) return false;
  if (pos.pieces(us) & SquareMask[to]) return false;

  if (typeOf(pc) == Pawn) {
    if ((us == White) != (to > from)) return false;
    // A pawn reaching the last rank must carry the promotion kind, handled above.
    if (rankOf(to) == Rank1 || rankOf(to) == Rank8) return false;
    switch (to - from) {
      case 7:
      case 9:
      case -7:
      case -9:
        if (!(StepAttacks[pc][from] & SquareMask[to]) || !(pos.pieces(them) & SquareMask[to]))
          return false;
        break;
      case 8:
      case -8:
        if (!pos.isEmpty(to)) return false;
        break;
      case 16:
        // Landing on the fourth rank proves the pawn started on its second.
        if (rankOf(to) != Rank4 || !pos.isEmpty(to) || !pos.isEmpty(from + 8)) return false;
        break;
      case -16:
        if (rankOf(to) != Rank5 || !pos.isEmpty(to) || !pos.isEmpty(from - 8)) return false;
        break;
      default: return false;
    }
  } else if (!(pos.attacksFrom(pc, from, pos.pieces()) & SquareMask[to])) {
    return false;
  }
  return pos.inCheck() ? pos.isLegalEvasion(m) : pos.isLegal(m);
}

bool isDraw(const Position& pos) {
  const PositionState* st = pos.state();
  // No pawns and at most one minor piece: nobody can mate.
  if (!pos.piecesOfType(Pawn) &&
      st->nonPawnMaterial[White] + st->nonPawnMaterial[Black] <= PieceValueMg[Bishop])
    return true;
  if (st->rule50 >= 100 && !isMate(pos)) return true;
  // Neither counter may be crossed: with rule50 at 7 and pliesFromNull at 4, only the states 2 and
  // 4 plies back are compared, those with the same side to move.
  const int e = std::min(st->rule50, st->pliesFromNull);
  if (e >= 2) {
    const PositionState* s = st->previous ? st->previous->previous : nullptr;
    for (int i = 2; i <= e && s; i += 2) {
      if (s->key == st->key) return true;
      s = s->previous ? s->previous->previous : nullptr;
    }
  }
  return false;
}

bool isMate(const Position& pos) {
  // Having no moves outside check gives false.
  return pos.inCheck() && LegalMoves(pos).size() == 0;
}
