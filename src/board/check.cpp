/*
 * Judges moves from the position before they are made, by editing a copy of the occupancy where
 * needed. givesCheck reads a CheckContext, which must be built from the same position. The
 * legality tests look only at king safety, so the move must already fit its piece, and
 * isLegalEvasion hands pins and en passant to isLegal.
 */
#include "board/check.h"

CheckContext::CheckContext(const Position& pos) {
  Color us = pos.sideToMove(), them = us ^ 1;
  kingSquare = pos.kingSquare(them);
  dcCandidates = pos.discoveredCheckCandidates(us);
  Bitboard occ = pos.pieces();
  checkSquares[NoPieceType] = 0;
  // Looks from the king outward: with a black king on e8, a black pawn there would attack d7 and
  // f7, just where a white pawn gives check.
  checkSquares[Pawn] = StepAttacks[makePiece(them, Pawn)][kingSquare];
  checkSquares[Knight] = StepAttacks[WhiteKnight][kingSquare];
  checkSquares[Bishop] = bishopAttacks(kingSquare, occ);
  checkSquares[Rook] = rookAttacks(kingSquare, occ);
  checkSquares[Queen] = checkSquares[Bishop] | checkSquares[Rook];
  checkSquares[King] = 0;
  checkSquares[7] = 0;
}

bool Position::givesCheck(Move m, const CheckContext& ci) const {
  Square from = moveFrom(m), to = moveTo(m);
  PieceType pt = typeOf(board_[from]);
  Color us = sideToMove_;

  if (ci.checkSquares[pt] & SquareMask[to]) return true;
  if (ci.dcCandidates & SquareMask[from]) {
    // A pawn or king can move along the line and go on blocking it, so those two need the
    // alignment test.
    if (pt != Pawn && pt != King) return true;
    if (!aligned(from, to, ci.kingSquare)) return true;
  }
  switch (moveKind(m)) {
    case MoveNormal:
      return false;
    case MovePromotion: {
      // The pawn's old square is emptied so the new piece sees through it: e8=Q checks a king on
      // e5 past e7.
      Bitboard occ = pieces() ^ SquareMask[from];
      return attacksFrom(makePiece(us, promotionType(m)), to, occ) & SquareMask[ci.kingSquare];
    }
    case MoveEnPassant: {
      // The captured pawn leaves too and may open a line that the candidates, tested by the from
      // square, do not show.
      Square capSq = makeSquare(fileOf(to), rankOf(from));
      Bitboard occ = (pieces() ^ SquareMask[from] ^ SquareMask[capSq]) | SquareMask[to];
      return (rookAttacks(ci.kingSquare, occ) & pieces(us, Rook, Queen)) ||
             (bishopAttacks(ci.kingSquare, occ) & pieces(us, Bishop, Queen));
    }
    // The move is coded as king to own rook's square: e1 to h1 puts the king on g1 and the rook on
    // f1.
    default: {  // castling
      bool kingSide = to > from;
      Rank back = rankOf(from);
      Square kto = makeSquare(kingSide ? FileG : FileC, back);
      Square rto = makeSquare(kingSide ? FileF : FileD, back);
      Bitboard occ =
          (pieces() ^ SquareMask[from] ^ SquareMask[to]) | SquareMask[kto] | SquareMask[rto];
      return rookAttacks(rto, occ) & SquareMask[ci.kingSquare];
    }
  }
}

bool Position::isLegal(Move m) const {
  Color us = sideToMove_, them = us ^ 1;
  Square from = moveFrom(m), to = moveTo(m);
  Square k = kingSquare(us);

  if (moveKind(m) == MoveEnPassant) {
    Square capSq = to - pawnPush(us);
    // Both pawns leave the rank at once, which a pin test misses: king a5, pawns d5 and e5, enemy
    // rook h5.
    Bitboard occ = (pieces() ^ SquareMask[from] ^ SquareMask[capSq]) | SquareMask[to];
    return !(rookAttacks(k, occ) & pieces(them, Rook, Queen)) &&
           !(bishopAttacks(k, occ) & pieces(them, Bishop, Queen));
  }
  // The squares the king crosses must have been tested before this call.
  if (moveKind(m) == MoveCastling) return true;
  if (typeOf(board_[from]) == King) return !(attackersTo(to, pieces()) & pieces(them));
  return !(st_->pinned & SquareMask[from]) || aligned(from, to, k);
}

bool Position::isLegalEvasion(Move m) const {
  if (moveKind(m) == MoveEnPassant) return isLegal(m);
  Color us = sideToMove_;
  Square from = moveFrom(m), to = moveTo(m);
  // The king is lifted off, or it would shield the squares behind it from the checking slider.
  if (typeOf(board_[from]) == King)
    return moveKind(m) != MoveCastling &&
           !(attackersTo(to, pieces() ^ SquareMask[from]) & pieces(us ^ 1));
  // Requires a check: without checkers, lsb would give 64.
  Bitboard checkers = st_->checkers;
  if (moreThanOne(checkers)) return false;
  Square checker = lsb(checkers);
  return (to == checker || (BetweenMask[checker][kingSquare(us)] & SquareMask[to])) && isLegal(m);
}

bool Position::moveAttacksSquare(Move m, Square s) const {
  Square from = moveFrom(m), to = moveTo(m);
  Bitboard occ = pieces();
  if (attacksFrom(board_[from], to, occ) & SquareMask[s]) return true;
  Bitboard occ2 = occ ^ SquareMask[from] ^ SquareMask[to];
  Color c = colorOf(board_[from]);
  Bitboard x = ((rookAttacks(s, occ2) & piecesOfType(Rook, Queen)) |
                (bishopAttacks(s, occ2) & piecesOfType(Bishop, Queen))) &
               pieces(c);
  if (!x) return false;
  // Leaves only sliders that did not reach s before the move.
  return x & ~(rookAttacks(s, occ) | bishopAttacks(s, occ));
}
