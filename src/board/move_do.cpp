// Making and unmaking moves. The update is fully incremental: the board is
// edited in place, everything else travels in the new state record, so
// unmaking only restores the board and unlinks the record.
#include <cassert>

#include "board/check.h"
#include "board/piece_square.h"
#include "board/zobrist.h"

// The last square of the list fills the hole, so the list stays dense without shifting. Removing
// b2 from a2, b2, c2, d2 leaves a2, d2, c2, with d2 now at index 1. If s is itself last, the same
// writes work and the slot ends as NoSquare.
void Position::removeFromList(Color c, PieceType pt, Square s) {
  int last = --pieceCount_[c][pt];
  Square lastSquare = pieceList_[c][pt][last];
  listIndex_[lastSquare] = listIndex_[s];
  pieceList_[c][pt][listIndex_[s]] = lastSquare;
  pieceList_[c][pt][last] = NoSquare;
}

// Appends at the end, so a capture that is made and unmade can leave the list in a different order
// than before; code that walks a list must not rely on its order.
void Position::addToList(Color c, PieceType pt, Square s) {
  listIndex_[s] = pieceCount_[c][pt]++;
  pieceList_[c][pt][listIndex_[s]] = s;
}

// Matches the key doMove stores for a normal move or capture that changes no castling right and
// creates no en-passant square, without touching the board. Promotion, castling and the captured
// pawn of en passant are not folded in.
Key Position::keyAfter(Move m) const {
  Square from = moveFrom(m), to = moveTo(m);
  Piece piece = board_[from], captured = board_[to];
  Key k = st_->key ^ ZobSide ^ ZobPiece[colorOf(piece)][typeOf(piece)][from] ^
          ZobPiece[colorOf(piece)][typeOf(piece)][to];
  if (captured != NoPiece) k ^= ZobPiece[colorOf(captured)][typeOf(captured)][to];
  if (st_->epSquare != NoSquare) k ^= ZobEnPassant[st_->epSquare];
  return k;
}

void Position::doMove(Move m, PositionState& newState) {
  CheckContext ci(*this);
  doMove(m, newState, ci, givesCheck(m, ci));
}

// ns must outlive the move, since st_ points at it until undoMove. ci and givesCheck must describe
// the position before the move.
void Position::doMove(Move m, PositionState& ns, const CheckContext& ci, bool givesCheck) {
  assert(isRealMove(m));
  assert(board_[moveFrom(m)] != NoPiece && colorOf(board_[moveFrom(m)]) == sideToMove_);
  assert(moveKind(m) == MoveCastling || !(colorBits_[sideToMove_] & SquareMask[moveTo(m)]));
  assert(typeOf(board_[moveTo(m)]) != King);
  assert(inCheck() ? isLegalEvasion(m) : isLegal(m));
  assert(givesCheck == this->givesCheck(m, ci));
  assert(&ns != st_);
  Key k = st_->key ^ ZobSide;

  // The fields not copied here (key, checkers, pinned, capturedType, lastMoverKingSquare) are
  // written further down on both the ordinary and the castling path.
  ns.pawnKey = st_->pawnKey;
  ns.materialKey = st_->materialKey;
  ns.castling = st_->castling;
  ns.rule50 = st_->rule50 + 1;
  ns.pliesFromNull = st_->pliesFromNull + 1;
  ns.epSquare = st_->epSquare;
  ns.psqScore = st_->psqScore;
  ns.nonPawnMaterial[White] = st_->nonPawnMaterial[White];
  ns.nonPawnMaterial[Black] = st_->nonPawnMaterial[Black];
  ns.kingTrail[White] = st_->kingTrail[White];
  ns.kingTrail[Black] = st_->kingTrail[Black];
  ns.previous = st_;
  ns.lastMove = m;
  st_ = &ns;

  if (moveKind(m) == MoveCastling) {
    doCastling(m, ns, k);
    return;
  }

  Square from = moveFrom(m), to = moveTo(m);
  Color us = sideToMove_, them = us ^ 1;
  Piece piece = board_[from];
  PieceType pt = typeOf(piece);
  bool enPassant = moveKind(m) == MoveEnPassant;
  PieceType captured = enPassant ? Pawn : typeOf(board_[to]);

  // The victim leaves before the mover arrives: removeFromList reads listIndex_[capSq], which on
  // an ordinary capture the mover's own index overwrites below.
  if (captured) {
    Square capSq = to;
    if (enPassant) {
      capSq = to - pawnPush(us);
      // The mover never lands on this square, so nothing later would clear it: e5 takes d6 removes
      // the pawn on d5.
      board_[capSq] = NoPiece;
    }
    if (captured == Pawn)
      ns.pawnKey ^= ZobPiece[them][Pawn][capSq];
    else
      ns.nonPawnMaterial[them] -= PieceValueMg[captured];
    colorBits_[them] ^= SquareMask[capSq];
    typeBits_[captured] ^= SquareMask[capSq];
    typeBits_[0] ^= SquareMask[capSq];
    k ^= ZobPiece[them][captured][capSq];
    ns.psqScore = scoreSub(ns.psqScore, PieceSquareScore[makePiece(them, captured)][capSq]);
    removeFromList(them, captured, capSq);
    // The count is already lowered, so it equals the index of the entry to take out. With two
    // rooks the key holds entries 0 and 1; after the loss the count is 1 and entry 1 goes.
    ns.materialKey ^= ZobPiece[them][captured][pieceCount_[them][captured]];
    ns.rule50 = 0;
  }

  k ^= ZobPiece[us][pt][from] ^ ZobPiece[us][pt][to];

  if (ns.epSquare != NoSquare) {
    k ^= ZobEnPassant[ns.epSquare];
    ns.epSquare = NoSquare;
  }

  // Both ends count: moving a rook from its home square drops a right, and so does capturing one
  // there.
  int cm = castlingKeep_[from] & castlingKeep_[to];
  if (cm != AllCastling && (ns.castling & cm) != ns.castling) {
    k ^= ZobCastling[ns.castling];
    ns.castling &= cm;
    k ^= ZobCastling[ns.castling];
  }

  Bitboard fromTo = SquareMask[from] | SquareMask[to];
  colorBits_[us] ^= fromTo;
  typeBits_[pt] ^= fromTo;
  typeBits_[0] ^= fromTo;
  board_[to] = board_[from];
  board_[from] = NoPiece;
  listIndex_[to] = listIndex_[from];
  pieceList_[us][pt][listIndex_[to]] = to;

  if (pt == Pawn) {
    ns.rule50 = 0;
    ns.pawnKey ^= ZobPiece[us][Pawn][from] ^ ZobPiece[us][Pawn][to];
    // True for a double step only: e2 to e4 is 12 to 28, and 12 ^ 28 is 16, while a single step
    // such as 20 to 28 gives 8.
    if ((from ^ to) == 16) {
      // The square is recorded only when an enemy pawn attacks it, so positions that differ merely
      // in an unusable en-passant square share one key. setFromFen applies the same condition.
      if (StepAttacks[makePiece(us, Pawn)][from + pawnPush(us)] & pieces(them, Pawn)) {
        ns.epSquare = (from + to) / 2;
        k ^= ZobEnPassant[ns.epSquare];
      }
    } else if (moveKind(m) == MovePromotion) {
      // The pawn has already been moved to the last rank as a pawn and is exchanged there. The
      // pawn key thus toggles the target square twice and loses just the origin, and the score
      // update after this block still counts a pawn's move.
      PieceType pr = promotionType(m);
      typeBits_[Pawn] ^= SquareMask[to];
      typeBits_[pr] |= SquareMask[to];
      board_[to] = makePiece(us, pr);
      removeFromList(us, Pawn, to);
      addToList(us, pr, to);
      // Both counts are already updated. Going from three pawns and one queen to two of each takes
      // out pawn entry 2 and puts in queen entry 1.
      ns.materialKey ^= ZobPiece[us][Pawn][pieceCount_[us][Pawn]] ^
                        ZobPiece[us][pr][pieceCount_[us][pr] - 1];
      k ^= ZobPiece[us][Pawn][to] ^ ZobPiece[us][pr][to];
      ns.pawnKey ^= ZobPiece[us][Pawn][to];
      ns.psqScore = scoreAdd(scoreSub(ns.psqScore, PieceSquareScore[makePiece(us, Pawn)][to]),
                             PieceSquareScore[makePiece(us, pr)][to]);
      ns.nonPawnMaterial[us] += PieceValueMg[pr];
    }
  }

  ns.psqScore =
      scoreAdd(ns.psqScore, scoreSub(PieceSquareScore[piece][to], PieceSquareScore[piece][from]));
  ns.capturedType = captured;
  ns.key = k;
  ns.checkers = 0;

  if (givesCheck) {
    // Promotion and en passant change more than one piece's move from square to square, so the
    // checkers are looked up afresh instead of being read from ci.
    if (moveKind(m) != MoveNormal) {
      ns.checkers = attackersTo(kingSquare(them), pieces()) & pieces(us);
    } else {
      if (ci.checkSquares[pt] & SquareMask[to]) ns.checkers = SquareMask[to];
      if (ci.dcCandidates & SquareMask[from]) {
        // A rook cannot uncover a check along a rook line, because standing on that line it would
        // already attack the king itself; the same holds for bishops on diagonals.
        if (pt != Rook)
          ns.checkers |= rookAttacks(ci.kingSquare, pieces()) & pieces(us, Rook, Queen);
        if (pt != Bishop)
          ns.checkers |= bishopAttacks(ci.kingSquare, pieces()) & pieces(us, Bishop, Queen);
      }
    }
  }

  if (pt == King) ns.kingTrail[us] |= StepAttacks[WhiteKing][from];
  ns.lastMoverKingSquare = kingSquare(us);
  sideToMove_ = them;
  // Comes after checkers is set, because pinnedPieces reads it from the new record.
  ns.pinned = pinnedPieces(them);
}

// The move is written as the king going to its own rook's square, so moveTo gives the rook's
// origin. doMove has already linked ns and toggled the side in k.
void Position::doCastling(Move m, PositionState& ns, Key k) {
  Color us = sideToMove_, them = us ^ 1;
  Square kfrom = moveFrom(m), rfrom = moveTo(m);
  bool kingSide = rfrom > kfrom;
  Rank back = rankOf(kfrom);
  Square kto = makeSquare(kingSide ? FileG : FileC, back);
  Square rto = makeSquare(kingSide ? FileF : FileD, back);

  ns.capturedType = NoPieceType;
  // All removals before all placements: in Chess960 a destination may be
  // the other piece's origin.
  colorBits_[us] ^= SquareMask[kfrom] | SquareMask[rfrom];
  typeBits_[King] ^= SquareMask[kfrom];
  typeBits_[Rook] ^= SquareMask[rfrom];
  typeBits_[0] ^= SquareMask[kfrom] | SquareMask[rfrom];
  colorBits_[us] |= SquareMask[kto] | SquareMask[rto];
  typeBits_[King] |= SquareMask[kto];
  typeBits_[Rook] |= SquareMask[rto];
  typeBits_[0] |= SquareMask[kto] | SquareMask[rto];

  Piece king = makePiece(us, King), rook = makePiece(us, Rook);
  board_[kfrom] = board_[rfrom] = NoPiece;
  board_[kto] = king;
  board_[rto] = rook;
  // Both indices are read before either is written: with the king on f1 and the rook on g1 they
  // trade squares, and the first write would destroy the rook's index.
  int ki = listIndex_[kfrom], ri = listIndex_[rfrom];
  pieceList_[us][King][ki] = kto;
  pieceList_[us][Rook][ri] = rto;
  listIndex_[kto] = ki;
  listIndex_[rto] = ri;

  ns.psqScore = scoreAdd(ns.psqScore,
                         scoreSub(PieceSquareScore[king][kto], PieceSquareScore[king][kfrom]));
  ns.psqScore = scoreAdd(ns.psqScore,
                         scoreSub(PieceSquareScore[rook][rto], PieceSquareScore[rook][rfrom]));
  k ^= ZobPiece[us][King][kfrom] ^ ZobPiece[us][King][kto];
  k ^= ZobPiece[us][Rook][rfrom] ^ ZobPiece[us][Rook][rto];
  if (ns.epSquare != NoSquare) {
    k ^= ZobEnPassant[ns.epSquare];
    ns.epSquare = NoSquare;
  }
  k ^= ZobCastling[ns.castling];
  ns.castling &= castlingKeep_[kfrom];
  k ^= ZobCastling[ns.castling];
  ns.key = k;
  ns.checkers = attackersTo(kingSquare(them), pieces()) & pieces(us);
  ns.lastMoverKingSquare = kto;
  sideToMove_ = them;
  ns.pinned = pinnedPieces(them);
}

// Moves must be undone in reverse order. Only the board, lists and bitboards are edited; keys,
// scores and rights come back with the previous record.
void Position::undoMove(Move m) {
  assert(st_->previous && st_->lastMove == m);
  sideToMove_ ^= 1;
  if (moveKind(m) == MoveCastling) {
    undoCastling(m);
    return;
  }
  Color us = sideToMove_, them = us ^ 1;
  Square from = moveFrom(m), to = moveTo(m);
  PieceType pt = typeOf(board_[to]);

  // Turns the piece back into a pawn on the target square first, so the shared code below can step
  // a pawn back.
  if (moveKind(m) == MovePromotion) {
    PieceType pr = promotionType(m);
    typeBits_[pr] ^= SquareMask[to];
    typeBits_[Pawn] |= SquareMask[to];
    removeFromList(us, pr, to);
    addToList(us, Pawn, to);
    pt = Pawn;
  }

  Bitboard fromTo = SquareMask[from] | SquareMask[to];
  colorBits_[us] ^= fromTo;
  typeBits_[pt] ^= fromTo;
  typeBits_[0] ^= fromTo;
  board_[from] = makePiece(us, pt);
  board_[to] = NoPiece;
  listIndex_[from] = listIndex_[to];
  pieceList_[us][pt][listIndex_[from]] = from;

  // Runs after the mover has left, since addToList overwrites the index of the target square that
  // the mover's return has just read.
  PieceType captured = st_->capturedType;
  if (captured) {
    Square capSq = moveKind(m) == MoveEnPassant ? to - pawnPush(us) : to;
    colorBits_[them] |= SquareMask[capSq];
    typeBits_[captured] |= SquareMask[capSq];
    typeBits_[0] |= SquareMask[capSq];
    board_[capSq] = makePiece(them, captured);
    addToList(them, captured, capSq);
  }
  st_ = st_->previous;
}

void Position::undoCastling(Move m) {
  Color us = sideToMove_;
  Square kfrom = moveFrom(m), rfrom = moveTo(m);
  bool kingSide = rfrom > kfrom;
  Rank back = rankOf(kfrom);
  Square kto = makeSquare(kingSide ? FileG : FileC, back);
  Square rto = makeSquare(kingSide ? FileF : FileD, back);

  colorBits_[us] ^= SquareMask[kto] | SquareMask[rto];
  typeBits_[King] ^= SquareMask[kto];
  typeBits_[Rook] ^= SquareMask[rto];
  typeBits_[0] ^= SquareMask[kto] | SquareMask[rto];
  colorBits_[us] |= SquareMask[kfrom] | SquareMask[rfrom];
  typeBits_[King] |= SquareMask[kfrom];
  typeBits_[Rook] |= SquareMask[rfrom];
  typeBits_[0] |= SquareMask[kfrom] | SquareMask[rfrom];

  board_[kto] = board_[rto] = NoPiece;
  board_[kfrom] = makePiece(us, King);
  board_[rfrom] = makePiece(us, Rook);
  int ki = listIndex_[kto], ri = listIndex_[rto];
  pieceList_[us][King][ki] = kfrom;
  pieceList_[us][Rook][ri] = rfrom;
  listIndex_[kfrom] = ki;
  listIndex_[rfrom] = ri;
  st_ = st_->previous;
}

// The side to move must not be in check, as passing would leave its king attacked. It also means
// the copied checkers field is empty and stays right.
void Position::doNullMove(PositionState& ns) {
  assert(!inCheck() && &ns != st_);
  ns = *st_;
  // Set after the copy, which would otherwise overwrite the link with the older record's.
  ns.previous = st_;
  ns.lastMove = NullMove;
  st_ = &ns;
  if (ns.epSquare != NoSquare) ns.key ^= ZobEnPassant[ns.epSquare];
  ns.key ^= ZobSide;
  ns.lastMoverKingSquare = kingSquare(sideToMove_);
  sideToMove_ ^= 1;
  ns.epSquare = NoSquare;
  ns.rule50 += 1;
  ns.pliesFromNull = 0;
  ns.pinned = pinnedPieces(sideToMove_);
}

void Position::undoNullMove() {
  assert(st_->previous && st_->lastMove == NullMove);
  st_ = st_->previous;
  sideToMove_ ^= 1;
}
