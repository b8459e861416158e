// Validity of arbitrary move words, static exchange, draws and mates.
#include <algorithm>

#include "board/position.h"
#include "movegen/movegen.h"

// Takes a move word that may not fit this position at all. Despite the name, an accepted move is
// fully legal, as every accepting path ends in isLegal or isLegalEvasion.
bool Position::isPseudoLegal(Move m) const {
  Color us = sideToMove_, them = us ^ 1;
  Square from = moveFrom(m), to = moveTo(m);

  // Special moves are rare here: compare against the generated list.
  if (moveKind(m) != MoveNormal) {
    ScoredMove list[MaxMoves];
    ScoredMove* end = inCheck() ? generateEvasions(*this, list) : generateNonEvasions(*this, list);
    for (ScoredMove* p = list; p != end; ++p)
      if (p->move == m) return isLegal(m);
    return false;
  }
  if (m & 0x3000) return false;  // promotion bits without the promotion kind

  Piece pc = board_[from];
  if (pc == NoPiece || colorOf(pc) != us) return false;
  if (pieces(us) & SquareMask[to]) return false;

  if (typeOf(pc) == Pawn) {
    if ((us == White) != (to > from)) return false;
    if (rankOf(to) == Rank1 || rankOf(to) == Rank8) return false;
    int d = to - from;
    switch (d) {
      case 7: case 9: case -7: case -9:
        // The difference alone would let a pawn wrap round the edge: a2 to h2 is also +7.
        if (!(StepAttacks[pc][from] & SquareMask[to]) || !(pieces(them) & SquareMask[to]))
          return false;
        break;
      case 8: case -8:
        if (!isEmpty(to)) return false;
        break;
      case 16:
        // Landing on the fourth rank after 16 squares implies a start on the second.
        if (rankOf(to) != Rank4 || !isEmpty(to) || !isEmpty(from + 8)) return false;
        break;
      case -16:
        if (rankOf(to) != Rank5 || !isEmpty(to) || !isEmpty(from - 8)) return false;
        break;
      default:
        return false;
    }
  } else if (!(attacksFrom(pc, from, pieces()) & SquareMask[to])) {
    return false;
  }
  return inCheck() ? isLegalEvasion(m) : isLegal(m);
}

Value Position::see(Move m) const {
  Square from = moveFrom(m), to = moveTo(m);
  Bitboard occupied = pieces() ^ SquareMask[from];
  PieceType captured = typeOf(board_[to]);
  Color mover = colorOf(board_[from]);

  if (to == st_->epSquare && typeOf(board_[from]) == Pawn) {
    captured = Pawn;
    // The captured pawn is not on the target square: white taking on e6 removes e5, which may open
    // a line.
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

  // Each entry is the capturing side's balance if the exchange stops there; the backward pass lets
  // either side decline. A rook taking a defended pawn gives 198, then 1270 - 198 = 1072, so the
  // result is min(-1072, 198) = -1072.
  do {
    PieceType pt = Pawn;
    while (!(sideAttackers & piecesOfType(pt))) ++pt;
    Bitboard b = sideAttackers & piecesOfType(pt);
    occupied ^= b & (0 - b);  // the lowest one
    // Emptying a square can uncover a slider behind it; the mask below drops pieces already used.
    attackers |= (rookAttacks(to, occupied) & piecesOfType(Rook, Queen)) |
                 (bishopAttacks(to, occupied) & piecesOfType(Bishop, Queen));
    attackers &= occupied;
    swap[n] = PieceValueMg[victim] - swap[n - 1];
    ++n;
    victim = pt;
    side ^= 1;
    sideAttackers = attackers & pieces(side);
    if (pt == King) {
      // A king may not capture on a defended square: this huge reply makes the backward pass
      // refuse its capture.
      if (sideAttackers) swap[n++] = 25210;
      break;
    }
  } while (sideAttackers && n < 39);

  while (--n) swap[n - 1] = std::min(-swap[n], swap[n - 1]);
  return swap[0];
}

Value Position::seeSign(Move m) const {
  // Knight and bishop are equal in this table, and a king counts 0, so king moves always answer 1.
  if (ExchangeValue[typeOf(board_[moveTo(m)])] >= ExchangeValue[typeOf(board_[moveFrom(m)])])
    return 1;
  return see(m);
}

bool Position::isDraw() const {
  // No pawns and at most one minor piece: nobody can mate.
  if (!piecesOfType(Pawn) &&
      st_->nonPawnMaterial[White] + st_->nonPawnMaterial[Black] <= PieceValueMg[Bishop])
    return true;
  // Mate on the board takes precedence over the fifty-move count.
  if (st_->rule50 >= 100 && !isMate()) return true;
  // No repetition can reach back past a capture, pawn move or null move. Steps of two keep the
  // same side to move, and one earlier occurrence is enough.
  int e = std::min(st_->rule50, st_->pliesFromNull);
  if (e >= 2) {
    const PositionState* s = st_->previous ? st_->previous->previous : nullptr;
    for (int i = 2; i <= e && s; i += 2) {
      if (s->key == st_->key) return true;
      s = s->previous ? s->previous->previous : nullptr;
    }
  }
  return false;
}

bool Position::isMate() const {
  if (!inCheck()) return false;
  ScoredMove list[MaxMoves];
  ScoredMove* end = generateEvasions(*this, list);
  for (ScoredMove* p = list; p != end; ++p)
    if (isLegal(p->move)) return false;
  return true;
}
