// The work of a move loop for one move, written once for the two loops:
// the root's (searchRoot) and a node's (searchNode). Each loop keeps what
// is its own: where its moves come from, which it counts, and what it does
// with a move's value (the root move list, the node's best move). The step
// extends, prunes, makes, searches and unmakes;
// the loop has already started loading the move's transposition entry, as
// early as it can.
#pragma once

#include <cstdlib>

#include "board/check.h"
#include "search/history.h"
#include "search/search.h"
#include "search/tuning.h"

// What a move loop fixes before its first move, and each step reads. The
// constructor takes what every loop has; each loop then sets its own.
struct MoveLoopFrame {
  MoveLoopFrame(ThreadSlot& thread, Position& pos, PlyState* ss, const CheckContext& ci,
                Depth depth, Value beta, Value persistent)
      : thread(thread),
        pos(pos),
        ss(ss),
        ci(ci),
        depth(depth),
        beta(beta),
        inCheck(pos.inCheck()),
        improving(ss->eval == ValueNone || (ss - 2)->eval == ValueNone ||
                  ss->eval > (ss - 2)->eval),
        futilityBase(ss->eval + ss->evalMargin),
        persistent(persistent) {}

  ThreadSlot& thread;
  Position& pos;
  PlyState* ss;
  const CheckContext& ci;
  Depth depth;
  Value beta;
  bool inCheck;
  // The static value is above the one two plies before, or either is
  // missing (in check): no reason to reduce more.
  bool improving;
  Value futilityBase;        // the static evaluation and its margin
  Value persistent;          // the search's persistentScore as the node saw it
  Move threatMove = NoMove;  // the answer found to a null move
  // The entry whose move gets the singular test; null where there is none
  // (always at the root).
  const TranspositionEntry* singular = nullptr;
  Move* childPv = nullptr;  // the buffer for a PV child's line; null at NonPV nodes
  // The root searches a move that beat alpha with the full window even when
  // it also reached beta: its line and score go into the root move list.
  bool root = false;
};

struct MoveOutcome {
  bool searched;  // false: pruned without being made
  bool captureOrPromotion;
  // The searched move's value; for a pruned move a value the node's best
  // value rises to (the futility bound), or -ValueInfinite.
  Value value;
};

// x comes from the loop's picker and is legal; pvMove says it gets the PV
// treatment (the first move of a PV node; at the root every line of the
// MultiPV set, and every move at the first iteration). alpha and bestValue
// are the loop's own.
// Inlined into each loop: a call per move costs the node search measurably.
template <NodeKind Kind>
[[gnu::always_inline]] inline MoveOutcome searchMove(const MoveLoopFrame& f, Move x,
                                                     bool givesCheck, bool pvMove, int moveCount,
                                                     Value alpha, Value bestValue) {
  constexpr bool PvNode = Kind == PV;
  ThreadSlot& th = f.thread;
  Position& pos = f.pos;
  PlyState* ss = f.ss;
  const Depth depth = f.depth;
  const Value beta = f.beta;

  (ss + 1)->pv = nullptr;
  const Color us = pos.sideToMove(), them = us ^ 1;
  const Square from = moveFrom(x), to = moveTo(x);
  const PieceType moverType = typeOf(pos.pieceOn(from));
  const bool captureOrPromotion = pos.isCaptureOrPromotion(x);

  // Extensions
  bool dangerous = false;
  Depth ext = moveExtension(pos, Kind, x, captureOrPromotion, givesCheck, dangerous);

  // A king walking into squares it has not reached before in the endgame,
  // unless the other king has just moved: such walks decide endings.
  const Value ours = pos.nonPawnMaterial(us), theirs = pos.nonPawnMaterial(them);
  const Move p1 = (ss - 1)->currentMove;
  if (moverType == King && ss->eval < beta && ours < PieceValueMg[Queen] &&
      theirs < QueenAndRookMaterial && (p1 == NullMove || !madeByKing(pos, p1)) &&
      kingEntersNewZone(pos, us, x)) {
    dangerous = true;
    ext = pvMove ? KingWalkExtensionPv : KingWalkExtension;
  }
  // A safe check of a side defending a lost-looking ending, while the root
  // has long seen a large score: its checks are what may still save it.
  if (f.persistent != 0 && depth + (ss - 1)->reduction >= PersistentProbeDepth && ext < OnePly &&
      givesCheck && ours <= LostEndingDefence && theirs - ours >= PieceValueMg[Knight] &&
      pos.seeSign(x) >= 0)
    ext = OnePly;

  // Singular extension: the transposition move is extended when every other
  // move falls well short of its value, searched at half depth without it (by
  // two plies at a non-PV node where they fall far short). When another move
  // holds as well, the move loses a ply if its value beats beta, else half a
  // ply when that move is elsewhere on the board with much material left. A
  // quiet pawn or king move, or a quiet check, is tested against all moves
  // of its piece type left out.
  if (f.singular && x == f.singular->move && ext < OnePly) {
    const Value tv = fromStoredValue(f.singular->value, ss->ply);
    if (std::abs(tv) < ValueKnownWin) {
      const Value rbeta = tv - singularMargin(depth);
      const Move exclusion = (!f.inCheck && !pos.isCapture(x) &&
                              (moverType == Pawn || moverType == King || givesCheck))
                                 ? pieceTypeExclusion(moverType)
                                 : x;
      ss->excludedMove = exclusion;
      ss->skipNullMove = true;
      const Value v =
          searchOrQuiesce<NonPV>(th, pos, ss, rbeta - 1, rbeta, singularSearchDepth(depth));
      ss->skipNullMove = false;
      ss->excludedMove = NoMove;
      if (v < rbeta)
        ext = !PvNode && v < rbeta - DoubleExtensionMargin &&
                      ss->doubleExtensions < DoubleExtensionsMost
                  ? 2 * OnePly
                  : OnePly;
      else if (tv >= beta)
        ext = -OnePly;
      else {
        const Move other = ss->currentMove;
        if (moveFrom(other) != from && moveTo(other) != to && theirs >= QueenAndRookMaterial)
          ext = SingularAlternativeExtension;
      }
    }
  }

  recordMove(ss, pos, x);
  (ss + 1)->doubleExtensions = ss->doubleExtensions + (ext > OnePly);
  const Depth newDepth = depth - OnePly + ext;
  const bool castling = moveKind(x) == MoveCastling;
  const bool isKiller = x == ss->killers[0] || x == ss->killers[1];

  // Move-count, futility and exchange pruning of quiet moves (NonPV)
  if (!PvNode && !captureOrPromotion && !castling && !dangerous && x != ss->mateKiller &&
      !f.inCheck && std::abs(beta) < ValueMateInMaxPly) {
    if (bestValue > ValueMatedInMaxPly) {
      if (moveCount >= futilityMoveCount(depth) &&
          (f.threatMove == NoMove || !defendsAgainstThreat(pos, x, f.threatMove)) &&
          bestValue >= f.futilityBase - PieceValueMg[Pawn])
        return {false, captureOrPromotion, -ValueInfinite};
      Depth predictedDepth = newDepth;
      if (p1 != NullMove && !isKiller) predictedDepth -= reductionFor(NonPV, depth, moveCount);
      const Value fv = futilityMargin(predictedDepth, moveCount) +
                       th.history.gainOf(pos.pieceOn(from), to) + f.futilityBase;
      if (fv < beta) return {false, captureOrPromotion, fv};
    }
  }

  // Exchange pruning (NonPV, once a move has a value that is no loss): near
  // the horizon a quiet move that hangs material, or a capture that loses
  // more than the plies left could win back, is not searched. Quiet moves
  // get a margin growing with the square of the depth, captures one linear
  // in it.
  if (!PvNode && !f.inCheck && !dangerous && !castling && depth <= SeePruneMaxDepth &&
      moveKind(x) != MovePromotion && x != ss->mateKiller && std::abs(beta) < ValueMateInMaxPly) {
    if (bestValue > ValueMatedInMaxPly &&
        !pos.seeGe(x, captureOrPromotion ? seeCaptureThreshold(depth) : seeQuietThreshold(depth)))
      return {false, captureOrPromotion, -ValueInfinite};
  }

  PositionState st;
  makeMove(th, pos, x, st, f.ci, givesCheck);

  // Late-move reduction: a quiet move late in the list is first searched to
  // a reduced depth with a null window, and again at full depth only when
  // that beat alpha.
  Value v = -ValueInfinite;
  bool fullSearch = !pvMove;
  if (depth >= LmrMinDepth && !pvMove && !captureOrPromotion && !dangerous && !castling &&
      !isKiller) {
    const int history = combinedQuietScore(th.history, continuationAt(th, ss, 0),
                                           continuationAt(th, ss, 1), us, x, ss->movedPiece);
    const Depth R = lateMoveReduction(reductionFor(Kind, depth, moveCount), history, f.improving);
    ss->reduction = R;
    v = -searchNode<NonPV>(th, pos, ss + 1, -(alpha + 1), -alpha,
                           newDepth - R > OnePly ? newDepth - R : OnePly);
    fullSearch = v > alpha && R != 0;
  }
  ss->reduction = 0;
  if (fullSearch) v = -searchOrQuiesce<NonPV>(th, pos, ss + 1, -(alpha + 1), -alpha, newDepth);
  // The child's record serves the next move too: the mark its null-window
  // searches may have set goes (one that a PV search leaves set stays).
  (ss + 1)->threatFlag = false;

  // A PV move, or a move the null window could not bound, gets the full
  // window and the child's line
  if (PvNode && (pvMove || (f.root ? v > alpha : alpha < v && v < beta))) {
    (ss + 1)->pv = f.childPv;
    f.childPv[0] = NoMove;
    v = -searchOrQuiesce<PV>(th, pos, ss + 1, -beta, -alpha, newDepth);
  }
  unmakeMove(th, pos, x);
  return {true, captureOrPromotion, v};
}

// The PV result rule of a node: a later move whose value is
// the stable-score probe's mark (stableScore + 1 seen from this side) may
// raise alpha, but is no score of the node.
inline bool countsAsScore(Value v, Value stable, bool pvMove) {
  return !(v == stable + 1 && !pvMove);
}
