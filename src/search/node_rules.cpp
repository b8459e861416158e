/*
 * Answers the questions a node or move loop asks: how far to reduce or extend a move, whether a
 * stored result settles the node, and whether a move or position fits a pattern. initSearchTables
 * has to run before the table lookups mean anything; the other functions keep no state of their
 * own.
 */
#include "search/node_rules.h"

#include <algorithm>
#include <cmath>

#include "search/tuning.h"

int8_t ReductionTable[2][64][64];
int32_t FutilityMarginTable[16][64];
int32_t FutilityMoveCountTable[32];

void initSearchTables() {
  for (int hd = 1; hd < 64; ++hd)
    for (int mc = 1; mc < 64; ++mc) {
      double x = std::log(double(hd)) * std::log(double(mc));
      double pvRed = x / LmrPvDivisor;
      double nonPvRed = LmrNonPvBase + x / LmrNonPvDivisor;
      // Doubled before rounding down so that halves survive: 1.7 gives floor(3.4) = 3, while
      // anything under 1.0 gives 0.
      ReductionTable[PV][hd][mc] = int8_t(pvRed >= 1.0 ? std::floor(2.0 * pvRed) : 0);
      ReductionTable[NonPV][hd][mc] = int8_t(nonPvRed >= 1.0 ? std::floor(2.0 * nonPvRed) : 0);
    }
  for (int d = 1; d < 16; ++d) {
    double g = d * d * 0.5;
    // The 0.001 keeps an exact power of two from being cut down by rounding: d = 4 gives g = 8,
    // then int(3 + 1.001) = 4.
    int k = int(std::log(g) / std::log(2.0) + 1.001);
    for (int mc = 0; mc < 64; ++mc)
      FutilityMarginTable[d][mc] = FutilityStep * k + FutilityBase - FutilityPerMove * mc;
  }
  for (int d = 0; d < 32; ++d)
    FutilityMoveCountTable[d] = int(MoveCountBase + MoveCountPerDepthSquared * d * d);
}

bool entryCutsOff(const TranspositionEntry& e, Depth depth, Value beta, int ply) {
  Value v = fromStoredValue(e.value, ply);
  // A shallow entry still counts when it proves a mate beyond the window.
  if (e.depth < depth && v < std::max(beta, ValueMateInMaxPly) &&
      v >= std::min(beta, ValueMatedInMaxPly))
    return false;
  // The bound must point the right way: with beta 50, a stored 80 cuts off as a lower bound but
  // not as an upper one.
  return ((e.bound & BOUND_LOWER) && v >= beta) || ((e.bound & BOUND_UPPER) && v < beta);
}

Value refinedValue(const TranspositionEntry& e, Value eval, int ply) {
  if (e.value == ValueNone) return eval;
  Value v = fromStoredValue(e.value, ply);
  // With eval 100, a lower bound of 120 or an upper bound of 60 replaces it; a lower bound of 60
  // says nothing new.
  if (((e.bound & BOUND_LOWER) && v >= eval) || ((e.bound & BOUND_UPPER) && v < eval)) return v;
  return eval;
}

// Reasons add up and the return caps them: a passed pawn reaching the seventh rank earns 1 + 1 at
// a PV node, 0 + 1 elsewhere. A move can be dangerous without being extended, as a check that
// loses material is.
Depth moveExtension(const Position& pos, NodeKind kind, Move m, bool captureOrPromotion,
                    bool givesCheck, bool& dangerous) {
  static constexpr Depth CheckExtension[2] = {1, 2};
  static constexpr Depth PassedPawnExtension[2] = {0, 1};
  static constexpr Depth PawnOnSeventhExtension[2] = {1, 1};
  static constexpr Depth PawnEndgameExtension[2] = {0, 2};

  Color us = pos.sideToMove();
  Square to = moveTo(m);
  dangerous = givesCheck;
  Depth ext = 0;

  if (givesCheck && pos.nonPawnMaterial(us) >= QueenAndRookMaterial && pos.pieceCount(us, Queen) &&
      pos.seeSign(m) >= 0)
    ext = CheckExtension[kind];

  if (typeOf(pos.pieceOn(moveFrom(m))) == Pawn) {
    if (pos.pawnIsPassed(us, to) && relativeRankOf(us, to) >= Rank4) {
      ext += PassedPawnExtension[kind];
      if (relativeRankOf(us, to) == Rank7) ext += PawnOnSeventhExtension[kind];
      dangerous = true;
    }
    if (pos.pieceCount(us, Queen) && distance(to, pos.kingSquare(us ^ 1)) <= 2) dangerous = true;
  }

  PieceType victim = typeOf(pos.pieceOn(to));
  if (captureOrPromotion && victim != Pawn &&
      pos.nonPawnMaterial(White) + pos.nonPawnMaterial(Black) - PieceValueMg[victim] == 0 &&
      moveKind(m) == MoveNormal) {
    ext += PawnEndgameExtension[kind];
    dangerous = true;
  }
  return ext < OnePly ? ext : OnePly;
}

bool kingEntersNewZone(const Position& pos, Color c, Move m) {
  const PositionState* st = pos.state();
  // The target must be off the king's trail, and below, the square it leaves must be off the trail
  // of two plies back, so one step onto new ground is not enough.
  if (SquareMask[moveTo(m)] & st->kingTrail[c]) return false;
  if (!st->previous || !st->previous->previous) return false;
  return !(SquareMask[moveFrom(m)] & st->previous->previous->kingTrail[c]);
}

bool fortressTest(const Position& pos, Color c) {
  Color them = c ^ 1;
  if (pos.nonPawnMaterial(White) == PieceValueMg[Bishop] &&
      pos.nonPawnMaterial(Black) == PieceValueMg[Bishop] && pos.pieceCount(White, Bishop) == 1 &&
      pos.pieceCount(Black, Bishop) == 1 &&
      squareColor(pos.pieceList(White, Bishop)[0]) != squareColor(pos.pieceList(Black, Bishop)[0]))
    return true;
  if (pos.nonPawnMaterial(c) + FortressDeficit > pos.nonPawnMaterial(them)) return false;

  Bitboard whitePawns = pos.pieces(White, Pawn);
  Bitboard blackPawns = pos.pieces(Black, Pawn);
  // Pawn attacks are mutual, so White's attacks alone reveal a pawn capture for either side.
  if (pawnAttacksOf(White, whitePawns) & blackPawns) return false;
  if (popCount(whitePawns | blackPawns) == 16 && blackPawns == shiftUp(White, whitePawns))
    return true;

  Bitboard theirPawns = pos.pieces(them, Pawn);
  if (popCount(theirPawns) <= 1) return true;
  Square theirKing = pos.kingSquare(them);
  if ((SquareMask[theirKing] & BoardEdge) && distance(theirKing, pos.kingSquare(c)) == 2)
    return true;
  if (pos.nonPawnMaterial(them) > PieceValueMg[Queen]) return false;

  Bitboard mobile = theirPawns & shiftDown(them, ~pos.pieces());
  if (!mobile) return true;
  Bitboard ourPawns = pos.pieces(c, Pawn);
  Bitboard guard = shiftUp(c, ourPawns) | pawnAttacksOf(c, ourPawns);
  mobile &= ~guard;
  if (!mobile) return true;
  // Each surviving pawn walks forward until a guarded square or one of its
  // own pawns stops it; a pawn that gets through breaks the fortress.
  while (true) {
    // Each pass advances the pawns one rank, so the loop must end. theirPawns stays the starting
    // set: a pawn that has walked on still blocks its old square.
    mobile = shiftUp(them, mobile) & ~guard & ~theirPawns;
    if (mobile & (Rank1Bits | Rank8Bits)) return false;
    if (!mobile) return true;
  }
}

// Follows the piece backwards through its side's own moves, two plies at a time. For a bishop that
// went f1-c4-b5 and now plays b5-f1, sq runs b5, c4, f1 and meets the target.
bool returnsOnOwnPath(const Position& pos, Move m) {
  if (typeOf(pos.pieceOn(moveFrom(m))) == Pawn || pos.isCapture(m)) return false;
  Square sq = moveFrom(m);
  // Back to the last capture or pawn move at most: the piece's path before
  // it belongs to another position, and a long game must not be walked.
  const int reach = std::min(pos.rule50(), pos.state()->pliesFromNull);
  const PositionState* s = pos.state()->previous;
  for (int back = 1; s && back <= reach; back += 2) {
    if (s->capturedType > Pawn) return false;
    if (isRealMove(s->lastMove) && moveTo(s->lastMove) == sq) {
      if (s->capturedType == Pawn) return false;
      sq = moveFrom(s->lastMove);
      if (sq == moveTo(m)) return true;
    }
    if (!s->previous) break;
    s = s->previous->previous;
  }
  return false;
}

bool movesConnected(const Position& pos, Move m1, Move m2) {
  Square f1 = moveFrom(m1), t1 = moveTo(m1), f2 = moveFrom(m2), t2 = moveTo(m2);
  if (f2 == t1 || t2 == f1) return true;
  Square ksq = pos.kingSquare(pos.sideToMove());
  // The king here belongs to the side facing the threat. m1 may have opened the slider's path to
  // t2, or its line from t2 to that king, by leaving f1.
  if (isSlider(pos.pieceOn(f2)) &&
      ((BetweenMask[f2][t2] & SquareMask[f1]) || (BetweenMask[t2][ksq] & SquareMask[f1])))
    return true;
  Piece p1 = pos.pieceOn(t1);
  if (p1 == NoPiece) return false;
  if (pos.attacksFrom(p1, t1, pos.pieces()) & SquareMask[t2]) return true;
  return isSlider(p1) && (BetweenMask[t1][ksq] & SquareMask[f2]) &&
         !(BetweenMask[t1][ksq] & SquareMask[t2]) &&
         (pos.discoveredCheckCandidates(pos.sideToMove() ^ 1) & SquareMask[f2]);
}

bool defendsAgainstThreat(const Position& pos, Move m, Move threat) {
  Square tf = moveFrom(threat), tt = moveTo(threat);
  if (moveFrom(m) == tt) return true;
  Piece attacker = pos.pieceOn(tf);
  // Guarding the target helps only against an attacker worth at least as much, such as a rook
  // taking a knight, or a king, which cannot take a guarded piece.
  if (pos.isCapture(threat) &&
      (PieceValueMg[typeOf(attacker)] >= PieceValueMg[typeOf(pos.pieceOn(tt))] ||
       typeOf(attacker) == King) &&
      pos.moveAttacksSquare(m, tt))
    return true;
  return isSlider(attacker) && (BetweenMask[tf][tt] & SquareMask[moveTo(m)]) &&
         pos.seeSign(m) >= 0;
}
