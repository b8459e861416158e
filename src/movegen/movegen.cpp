// Move generation. The order in which moves are written is fixed: the
// picker's sorts are stable, so equal scores keep generation order.
#include "movegen/movegen.h"

#include "board/check.h"

namespace {

// Writes the move alone and returns the next free slot; the caller provides a list with enough
// room.
inline ScoredMove* emit(ScoredMove* list, Move m) {
  list->move = m;
  return list + 1;
}

inline ScoredMove* emitTargets(ScoredMove* list, Square from, Bitboard targets) {
  while (targets) list = emit(list, makeMove(from, popLsb(targets)));
  return list;
}

// Pawn sets shifted one step; `Right` goes towards the h-file.
template <Color Us>
struct PawnGeometry {
  // Steps in square numbers, seen from the board and not from the player. From e4 (28) White's
  // Right leads to f5 (37); from e5 (36) Black's Right leads to f4 (29).
  static constexpr int Up = Us == White ? 8 : -8;
  static constexpr int Right = Us == White ? 9 : -7;
  static constexpr int Left = Us == White ? 7 : -9;
  // Ranks are relative to the mover: for Black these are the board's second and sixth ranks.
  static constexpr Bitboard Rank7 = Us == White ? Rank1Bits << 48 : Rank1Bits << 8;
  static constexpr Bitboard Rank3 = Us == White ? Rank1Bits << 16 : Rank1Bits << 40;
  // A shift by a negative count is undefined, so Black's steps turn into right shifts.
  static Bitboard shift(Bitboard b, int d) { return d > 0 ? b << d : b >> -d; }
  // The edge file is dropped first, or a pawn would wrap round the board: h4 (31) plus 9 is 40,
  // which is a6.
  static Bitboard right(Bitboard b) { return shift(b & ~FileHBits, Right); }
  static Bitboard left(Bitboard b) { return shift(b & ~FileABits, Left); }
  static Bitboard up(Bitboard b) { return shift(b, Up); }
};

// The origin is recovered from the destination, so a set may hold moves of one step size only.
// With Delta 8, a target on e4 (28) means a pawn from e3 (20).
template <int Delta>
inline ScoredMove* emitPawnSet(ScoredMove* list, Bitboard targets) {
  while (targets) {
    Square to = popLsb(targets);
    list = emit(list, makeMove(to - Delta, to));
  }
  return list;
}

// Promotions to the given types, in the given order, for every destination.
template <int Delta>
inline ScoredMove* emitPromotions(ScoredMove* list, Bitboard targets, const PieceType* types,
                                  int n) {
  while (targets) {
    Square to = popLsb(targets);
    for (int i = 0; i < n; ++i) list = emit(list, makePromotion(to - Delta, to, types[i]));
  }
  return list;
}

// Queen promotions go with the captures and the other three with the quiet moves, so the two
// generators together give each promotion once. Evasions come from a single generator and take all
// four at once.
constexpr PieceType QueenOnly[] = {Queen};
constexpr PieceType UnderPromotions[] = {Rook, Bishop, Knight};
constexpr PieceType AllPromotions[] = {Queen, Rook, Bishop, Knight};
constexpr PieceType KnightOnly[] = {Knight};

// Besides captures this gives queen promotions by a plain push. Pawns on the seventh rank are
// split off because each of their moves promotes.
template <Color Us>
ScoredMove* pawnCaptures(const Position& pos, ScoredMove* list, Bitboard enemies) {
  using G = PawnGeometry<Us>;
  Bitboard pawns = pos.pieces(Us, Pawn);
  Bitboard r7 = pawns & G::Rank7, p = pawns & ~G::Rank7;
  Bitboard empty = ~pos.pieces();
  if (r7) {
    list = emitPromotions<G::Right>(list, G::right(r7) & enemies, QueenOnly, 1);
    list = emitPromotions<G::Left>(list, G::left(r7) & enemies, QueenOnly, 1);
    list = emitPromotions<G::Up>(list, G::up(r7) & empty, QueenOnly, 1);
  }
  list = emitPawnSet<G::Right>(list, G::right(p) & enemies);
  list = emitPawnSet<G::Left>(list, G::left(p) & enemies);
  Square ep = pos.epSquare();
  if (ep != NoSquare) {
    // Our pawns that can take on ep stand where an enemy pawn on ep would attack. For White and ep
    // on d6, a Black pawn there attacks c5 and e5.
    Bitboard b = StepAttacks[makePiece(Us ^ 1, Pawn)][ep] & p;
    while (b) list = emit(list, makeEnPassant(popLsb(b), ep));
  }
  return list;
}

// Underpromotions are all made here, those that capture included.
template <Color Us>
ScoredMove* pawnQuiets(const Position& pos, ScoredMove* list) {
  using G = PawnGeometry<Us>;
  Bitboard pawns = pos.pieces(Us, Pawn);
  Bitboard r7 = pawns & G::Rank7, p = pawns & ~G::Rank7;
  Bitboard empty = ~pos.pieces(), enemies = pos.pieces(Us ^ 1);
  if (r7) {
    list = emitPromotions<G::Right>(list, G::right(r7) & enemies, UnderPromotions, 3);
    list = emitPromotions<G::Left>(list, G::left(r7) & enemies, UnderPromotions, 3);
    list = emitPromotions<G::Up>(list, G::up(r7) & empty, UnderPromotions, 3);
  }
  Bitboard single = G::up(p) & empty;
  list = emitPawnSet<G::Up>(list, single);
  // A single push that lands on the third rank came from the starting rank, so those pawns alone
  // may go on. Testing both squares for emptiness stops a pawn from jumping over a piece.
  list = emitPawnSet<2 * G::Up>(list, G::up(single & G::Rank3) & empty);
  return list;
}

// Knights, bishops, rooks, queens (each in piece-list order), optionally
// the king, to the target squares.
ScoredMove* pieceMoves(const Position& pos, ScoredMove* list, Bitboard target, bool withKing) {
  // The target must leave out our own pieces, since the attack sets include them. Pins and
  // attacked king squares are not looked at here, so the moves still need a legality test.
  Color us = pos.sideToMove();
  Bitboard occ = pos.pieces();
  for (PieceType pt = Knight; pt <= Queen; ++pt) {
    const Square* sq = pos.pieceList(us, pt);
    for (int i = 0, n = pos.pieceCount(us, pt); i < n; ++i) {
      Square from = sq[i];
      Bitboard att = pt == Knight   ? StepAttacks[WhiteKnight][from]
                     : pt == Bishop ? bishopAttacks(from, occ)
                     : pt == Rook   ? rookAttacks(from, occ)
                                    : queenAttacks(from, occ);
      list = emitTargets(list, from, att & target);
    }
  }
  if (withKing) {
    Square k = pos.kingSquare(us);
    list = emitTargets(list, k, StepAttacks[WhiteKing][k] & target);
  }
  return list;
}

// Both paths must be clear before any square is tested for attacks: the
// emptiness test is a few ANDs, the attack test a full attackers look-up.
ScoredMove* castlingMoves(const Position& pos, ScoredMove* list) {
  Color us = pos.sideToMove(), them = us ^ 1;
  Square k = pos.kingSquare(us);
  Rank back = us == White ? Rank1 : Rank8;
  for (int side = 0; side < 2; ++side) {
    bool kingSide = side == 0;
    if (!(pos.castling() & (kingSide ? shortRight(us) : longRight(us)))) continue;
    Square r = pos.castlingRookSquare(us, kingSide);
    Square kd = makeSquare(kingSide ? FileG : FileC, back);
    Square rd = makeSquare(kingSide ? FileF : FileD, back);
    // The king's path includes its start and its goal, so castling out of, through or into check
    // is refused. The moving king and rook are taken out of the blockers below, because their
    // paths may cross or hold each other.
    Bitboard kingPath = BetweenMask[k][kd] | SquareMask[k] | SquareMask[kd];
    Bitboard rookPath = BetweenMask[r][rd] | SquareMask[r] | SquareMask[rd];
    Bitboard others = pos.pieces() & ~(SquareMask[k] | SquareMask[r]);
    if ((kingPath | rookPath) & others) continue;
    // A rook on the b-file hides the king's goal from the a-file. With our rook on b1 and an enemy
    // rook on a1, castling would open the rank to c1, which the attack test on the present
    // occupancy cannot see.
    if (!kingSide && fileOf(r) == FileB &&
        (pos.pieces(them, Rook, Queen) & SquareMask[makeSquare(FileA, back)]))
      continue;
    bool attacked = false;
    for (Bitboard b = kingPath; b && !attacked;)
      attacked = pos.attackersTo(popLsb(b), pos.pieces()) & pos.pieces(them);
    // The move is written as the king going to its own rook's square, not to the g- or c-file.
    if (!attacked) list = emit(list, makeCastling(k, r));
  }
  return list;
}

// Lists non-capturing checks in three groups, plus knight promotions that check, with or without a
// capture. The groups are kept apart so that a move giving both a direct and a discovered check is
// written once.
template <Color Us>
ScoredMove* quietChecks(const Position& pos, ScoredMove* list) {
  using G = PawnGeometry<Us>;
  Color them = Us ^ 1;
  Square ks = pos.kingSquare(them);
  Bitboard occ = pos.pieces(), empty = ~occ;
  Bitboard dc = pos.discoveredCheckCandidates(Us);

  // 1. Discovered checks by pieces leaving the line.
  for (Bitboard b = dc; b;) {
    Square from = popLsb(b);
    PieceType pt = typeOf(pos.pieceOn(from));
    // Pawns are left to the second step. A queen on such a line would already be attacking the
    // king, so it cannot be the piece that uncovers the check. A knight, bishop or rook here
    // leaves the line with any move it makes.
    if (pt == Pawn || pt == Queen) continue;
    Bitboard att = pos.attacksFrom(pos.pieceOn(from), from, occ) & empty;
    // The king could step along the line and keep it closed, so squares on lines through the enemy
    // king are removed.
    if (pt == King) att &= ~QueenEmptyAttacks[ks];
    list = emitTargets(list, from, att);
  }

  // 2. Pawns: checking knight promotions, then checking pushes.
  Bitboard pawns = pos.pieces(Us, Pawn);
  Bitboard r7 = pawns & G::Rank7, p = pawns & ~G::Rank7;
  if (r7) {
    Bitboard knightSquares = StepAttacks[WhiteKnight][ks];
    list = emitPromotions<G::Right>(list, G::right(r7) & pos.pieces(them) & knightSquares,
                                    KnightOnly, 1);
    list = emitPromotions<G::Left>(list, G::left(r7) & pos.pieces(them) & knightSquares,
                                   KnightOnly, 1);
    list = emitPromotions<G::Up>(list, G::up(r7) & empty & knightSquares, KnightOnly, 1);
  }
  // Squares from which our pawn checks are those an enemy pawn on the king's square would attack.
  // For White against a king on g8 they are f7 and h7.
  Bitboard checkSq = StepAttacks[makePiece(them, Pawn)][ks];
  // A pawn on the king's own file stays on it when pushed and uncovers nothing.
  Bitboard dcPawns = p & dc & ~FileMask[fileOf(ks)];
  Bitboard single = G::up(p) & empty;
  Bitboard dbl = G::up(single & G::Rank3) & empty;
  list = emitPawnSet<G::Up>(list, single & (checkSq | G::up(dcPawns)));
  list = emitPawnSet<2 * G::Up>(list, dbl & (checkSq | G::up(G::up(dcPawns))));

  // 3. Direct checks by pieces that are not discovered-check candidates.
  const Bitboard target[7] = {0,
                              0,
                              StepAttacks[WhiteKnight][ks] & empty,
                              bishopAttacks(ks, occ) & empty,
                              rookAttacks(ks, occ) & empty,
                              queenAttacks(ks, occ) & empty,
                              0};
  // Empty-board attacks serve as a quick filter: a slider that misses the target squares even on
  // an empty board needs no full look-up. Knights have no table here, so the loop must test for
  // them before it indexes one.
  const Bitboard* emptyAttacks[7] = {nullptr,          nullptr,          nullptr,
                                     BishopEmptyAttacks, RookEmptyAttacks, QueenEmptyAttacks,
                                     nullptr};
  for (PieceType pt = Knight; pt <= Queen; ++pt) {
    if (!target[pt]) continue;
    const Square* sq = pos.pieceList(Us, pt);
    for (int i = 0, n = pos.pieceCount(Us, pt); i < n; ++i) {
      Square from = sq[i];
      // The first step already wrote all quiet moves of these pieces, direct checks among them.
      if (dc & SquareMask[from]) continue;
      if (pt != Knight && !(emptyAttacks[pt][from] & target[pt])) continue;
      list = emitTargets(list, from, pos.attacksFrom(pos.pieceOn(from), from, occ) & target[pt]);
    }
  }
  return list;
}

// Writes the king's steps first, then, for a single check, moves that capture the checker or block
// its line. The result still needs a legality test: pinned pieces are included, and so are king
// steps onto squares attacked by pieces that are not giving check.
template <Color Us>
ScoredMove* evasions(const Position& pos, ScoredMove* list) {
  using G = PawnGeometry<Us>;
  Color them = Us ^ 1;
  Square k = pos.kingSquare(Us);
  Bitboard occ = pos.pieces();
  Bitboard checkers = pos.checkers();

  // Squares on the checking sliders' lines, including those behind the king.
  Bitboard lines = 0;
  for (Bitboard b = checkers; b;) {
    Square c = popLsb(b);
    switch (typeOf(pos.pieceOn(c))) {
      case Bishop: lines |= BishopEmptyAttacks[c]; break;
      case Rook: lines |= RookEmptyAttacks[c]; break;
      case Queen:
        // On the checking line the empty-board set is used, because it runs on through the king.
        // With a queen on e8 and the king on e2, e1 is ruled out too. The queen's other lines use
        // the real occupancy, so a square shielded by a piece stays available.
        if (RookEmptyAttacks[c] & SquareMask[k])
          lines |= RookEmptyAttacks[c] | bishopAttacks(c, occ);
        else
          lines |= rookAttacks(c, occ) | BishopEmptyAttacks[c];
        break;
      default: break;
    }
  }
  list = emitTargets(list, k, StepAttacks[WhiteKing][k] & ~pos.pieces(Us) & ~lines);
  // One move cannot capture or block two checkers, so only the king can answer.
  if (moreThanOne(checkers)) return list;

  Square checker = lsb(checkers);
  // For a knight or an adjacent checker nothing lies between, which leaves the capture alone.
  Bitboard target = SquareMask[checker] | BetweenMask[checker][k];
  Bitboard enemies = pos.pieces(them) & target, empty = ~occ & target;
  Bitboard pawns = pos.pieces(Us, Pawn);
  Bitboard r7 = pawns & G::Rank7, p = pawns & ~G::Rank7;
  if (r7) {
    list = emitPromotions<G::Right>(list, G::right(r7) & enemies, AllPromotions, 4);
    list = emitPromotions<G::Left>(list, G::left(r7) & enemies, AllPromotions, 4);
    list = emitPromotions<G::Up>(list, G::up(r7) & empty, AllPromotions, 4);
  }
  list = emitPawnSet<G::Right>(list, G::right(p) & enemies);
  list = emitPawnSet<G::Left>(list, G::left(p) & enemies);
  // The full emptiness test is kept for the first step, because a double push may pass over a
  // square that does not block. With the king on h4 and a rook on a4, e2-e4 blocks although e3
  // does not.
  Bitboard single = G::up(p) & ~occ;
  list = emitPawnSet<G::Up>(list, single & empty);
  list = emitPawnSet<2 * G::Up>(list, G::up(single & G::Rank3) & empty);
  Square ep = pos.epSquare();
  // En passant answers a check by capturing the pawn that just moved two
  // squares, or by blocking a slider's line on the en-passant square.
  if (ep != NoSquare && ((SquareMask[ep - G::Up] | SquareMask[ep]) & target)) {
    Bitboard b = StepAttacks[makePiece(them, Pawn)][ep] & p;
    while (b) list = emit(list, makeEnPassant(popLsb(b), ep));
  }
  // The king's moves were written above, so they are left out here.
  return pieceMoves(pos, list, target, false);
}

// Pawn moves of a set of pawns to the allowed squares, a promotion counting
// once for each piece it may become.
template <Color Us>
int pawnMoveCount(const Position& pos, Bitboard pawns, Bitboard allowed) {
  using G = PawnGeometry<Us>;
  Bitboard empty = ~pos.pieces(), enemies = pos.pieces(Us ^ 1);
  Bitboard single = G::up(pawns) & empty;
  Bitboard dbl = G::up(single & G::Rank3) & empty & allowed;
  // The allowed squares are applied after the double push has been derived, since its middle
  // square need not be allowed.
  single &= allowed;
  Bitboard right = G::right(pawns) & enemies & allowed;
  Bitboard left = G::left(pawns) & enemies & allowed;
  int n = popCount(single) + popCount(dbl) + popCount(right) + popCount(left);
  if (pawns & G::Rank7) {
    constexpr Bitboard LastRank = Us == White ? Rank8Bits : Rank1Bits;
    // Each promoting move is already counted once, so three more make four. A pawn on b7 that can
    // push to b8 or take on a8 gives 2 + 3 * 2 = 8.
    n += 3 * (popCount(single & LastRank) + popCount(right & LastRank) +
              popCount(left & LastRank));
  }
  return n;
}

// The squares a piece pinned to the king on k may move to: its line through
// the king, neither end included. The two squares' empty-board attacks of the
// line's kind meet only there.
inline Bitboard pinLine(Square k, Square from) {
  // For a king on e1 and a piece on e4 this gives e2, e3 and e5 to e8. The line may run past the
  // pinning piece; the moves counted with it stop there because they follow the real occupancy.
  if (RookEmptyAttacks[k] & SquareMask[from]) return RookEmptyAttacks[k] & RookEmptyAttacks[from];
  return BishopEmptyAttacks[k] & BishopEmptyAttacks[from];
}

// Counts by group instead of making and testing a list: king steps, unpinned pieces, pinned
// pieces, castling, en passant. The groups do not overlap, so their counts simply add up.
template <Color Us>
int legalMoveCount(const Position& pos) {
  using G = PawnGeometry<Us>;
  Color them = Us ^ 1;
  Square k = pos.kingSquare(Us);
  Bitboard occ = pos.pieces(), enemies = pos.pieces(them);
  Bitboard checkers = pos.checkers();

  // The king leaves the occupancy: a slider checking along a line still
  // attacks the square behind the king.
  int n = 0;
  for (Bitboard b = StepAttacks[WhiteKing][k] & ~pos.pieces(Us); b;)
    n += !(pos.attackersTo(popLsb(b), occ ^ SquareMask[k]) & enemies);
  if (moreThanOne(checkers)) return n;

  // A single check is answered by capturing the checker or stepping between.
  Square checker = checkers ? lsb(checkers) : NoSquare;
  Bitboard target = checkers ? SquareMask[checker] | BetweenMask[checker][k] : ~pos.pieces(Us);
  Bitboard pinned = pos.pinned(), unpinned = ~pinned;

  n += pawnMoveCount<Us>(pos, pos.pieces(Us, Pawn) & unpinned, target);
  for (Bitboard b = pos.pieces(Us, Knight) & unpinned; b;)
    n += popCount(StepAttacks[WhiteKnight][popLsb(b)] & target);
  // Queens appear in this loop and the next, once for their diagonals and once for their ranks and
  // files.
  for (Bitboard b = pos.pieces(Us, Bishop, Queen) & unpinned; b;)
    n += popCount(bishopAttacks(popLsb(b), occ) & target);
  for (Bitboard b = pos.pieces(Us, Rook, Queen) & unpinned; b;)
    n += popCount(rookAttacks(popLsb(b), occ) & target);

  // A pinned piece cannot leave its line, so it never answers a check.
  if (!checkers) {
    // A pinned knight adds nothing, since none of its jumps stays on the line.
    for (Bitboard b = pinned; b;) {
      Square from = popLsb(b);
      Bitboard line = pinLine(k, from) & target;
      Piece p = pos.pieceOn(from);
      n += typeOf(p) == Pawn ? pawnMoveCount<Us>(pos, SquareMask[from], line)
                             : popCount(pos.attacksFrom(p, from, occ) & line);
    }
    if (pos.castling() & (shortRight(Us) | longRight(Us))) {
      // At most one castling move for each side of the board, so two slots are enough.
      // castlingMoves has already tested the king's path, so its moves are counted without a
      // further test.
      ScoredMove castles[2];
      n += static_cast<int>(castlingMoves(pos, castles) - castles);
    }
  }

  // Taking en passant empties two squares of one rank, which a pin line
  // cannot see: it gets the full test.
  Square ep = pos.epSquare();
  // Out of check this condition holds whenever ep is set, because the target then includes the
  // empty ep square. The pawn counts above leave these captures out, as no enemy stands on ep, so
  // nothing is counted twice. Pinned pawns are included on purpose and left to isLegal.
  if (ep != NoSquare && ((SquareMask[ep - G::Up] | SquareMask[ep]) & target))
    for (Bitboard b = StepAttacks[makePiece(them, Pawn)][ep] & pos.pieces(Us, Pawn); b;)
      n += pos.isLegal(makeEnPassant(popLsb(b), ep));
  return n;
}

}  // namespace

int countLegalMoves(const Position& pos) {
  return pos.sideToMove() == White ? legalMoveCount<White>(pos) : legalMoveCount<Black>(pos);
}

// Together with generateQuiets this yields the same set of moves as generateNonEvasions, though in
// a different order. Neither removes moves that leave the king attacked.
ScoredMove* generateCaptures(const Position& pos, ScoredMove* list) {
  Bitboard enemies = pos.pieces(pos.sideToMove() ^ 1);
  list = pos.sideToMove() == White ? pawnCaptures<White>(pos, list, enemies)
                                   : pawnCaptures<Black>(pos, list, enemies);
  return pieceMoves(pos, list, enemies, true);
}

ScoredMove* generateQuiets(const Position& pos, ScoredMove* list) {
  list = pos.sideToMove() == White ? pawnQuiets<White>(pos, list) : pawnQuiets<Black>(pos, list);
  list = pieceMoves(pos, list, ~pos.pieces(), true);
  return castlingMoves(pos, list);
}

// Each piece's captures and quiet moves come out mixed, by square, because one target set covers
// both.
ScoredMove* generateNonEvasions(const Position& pos, ScoredMove* list) {
  Color us = pos.sideToMove();
  Bitboard enemies = pos.pieces(us ^ 1);
  if (us == White) {
    list = pawnCaptures<White>(pos, list, enemies);
    list = pawnQuiets<White>(pos, list);
  } else {
    list = pawnCaptures<Black>(pos, list, enemies);
    list = pawnQuiets<Black>(pos, list);
  }
  list = pieceMoves(pos, list, ~pos.pieces(us), true);
  return castlingMoves(pos, list);
}

// Castling moves are not among these, even when the rook would give check.
ScoredMove* generateChecks(const Position& pos, ScoredMove* list) {
  return pos.sideToMove() == White ? quietChecks<White>(pos, list) : quietChecks<Black>(pos, list);
}

// The side to move must be in check: evasions takes the lowest checker without testing for an
// empty set.
ScoredMove* generateEvasions(const Position& pos, ScoredMove* list) {
  return pos.sideToMove() == White ? evasions<White>(pos, list) : evasions<Black>(pos, list);
}

ScoredMove* generateLegal(const Position& pos, ScoredMove* list) {
  ScoredMove* end = pos.inCheck() ? generateEvasions(pos, list) : generateNonEvasions(pos, list);
  ScoredMove* cur = list;
  while (cur != end) {
    // An illegal move is overwritten by the last one, and cur stays put so that the moved entry is
    // tested too. With B illegal, A B C D becomes A D C, so generation order is not kept.
    if (pos.isLegal(cur->move))
      ++cur;
    else
      *cur = *--end;
  }
  return end;
}
