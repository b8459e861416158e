// Static exchange evaluation: the material a capture sequence on one square
// wins or loses when both sides take with their least valuable piece first.
#include <algorithm>

#include "board/position.h"

Value Position::see(Move m) const {
  Square from = moveFrom(m), to = moveTo(m);
  Bitboard occupied = pieces() ^ SquareMask[from];
  PieceType captured = typeOf(board_[to]);
  Color mover = colorOf(board_[from]);

  if (to == st_->epSquare && typeOf(board_[from]) == Pawn) {
    captured = Pawn;
    occupied ^= SquareMask[to - pawnPush(mover)];
  }
  Bitboard attackers = attackersTo(to, occupied) & occupied;
  Color side = mover ^ 1;
  Bitboard sideAttackers = attackers & pieces(side);
  if (!sideAttackers) return PieceValueMg[captured];

  Value swap[40];
  int n = 1;
  swap[0] = PieceValueMg[captured];
  PieceType victim = typeOf(board_[from]);

  do {
    PieceType pt = Pawn;
    while (!(sideAttackers & piecesOfType(pt))) ++pt;
    Bitboard b = sideAttackers & piecesOfType(pt);
    occupied ^= b & (0 - b);  // the lowest one
    attackers |= (rookAttacks(to, occupied) & piecesOfType(Rook, Queen)) |
                 (bishopAttacks(to, occupied) & piecesOfType(Bishop, Queen));
    attackers &= occupied;
    swap[n] = PieceValueMg[victim] - swap[n - 1];
    ++n;
    victim = pt;
    side ^= 1;
    sideAttackers = attackers & pieces(side);
    if (pt == King) {
      if (sideAttackers) swap[n++] = 25210;
      break;
    }
  } while (sideAttackers && n < 39);

  while (--n) swap[n - 1] = std::min(-swap[n], swap[n - 1]);
  return swap[0];
}

Value Position::seeSign(Move m) const {
  if (ExchangeValue[typeOf(board_[moveTo(m)])] >= ExchangeValue[typeOf(board_[moveFrom(m)])])
    return 1;
  return see(m);
}

// The exchange is worth at most the victim (the opponent may decline to
// recapture) and at least the victim less the mover (we may stop after the
// first recapture), so only thresholds between the two need the walk.
bool Position::seeGe(Move m, Value threshold) const {
  if (moveKind(m) == MoveCastling) return threshold <= 0;
  const Square from = moveFrom(m), to = moveTo(m);
  const Value victim = moveKind(m) == MoveEnPassant ? PieceValueMg[Pawn]
                                                    : PieceValueMg[typeOf(board_[to])];
  if (victim < threshold) return false;
  if (victim - PieceValueMg[typeOf(board_[from])] >= threshold) return true;
  return see(m) >= threshold;
}
