#include "search/quiescence.h"

#include <cassert>

#include "board/check.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"
#include "search/control.h"
#include "search/history.h"
#include "search/node_count.h"
#include "search/picker.h"
#include "search/search.h"
#include "search/tuning.h"

bool hasNoLegalMove(const Position& pos) { return LegalMoves(pos).size() == 0; }

bool usefulCheck(const Position& pos, Move x, Value futilityBase, Value beta) {
  Color them = pos.sideToMove() ^ 1;
  Square k = pos.kingSquare(them);
  if (SquareMask[k] & BoardEdge) return true;
  Square from = moveFrom(x), to = moveTo(x);
  Piece mover = pos.pieceOn(from);
  if (typeOf(mover) == Queen && distance(to, k) == 1) return true;

  // Pieces the checker newly attacks from its destination: one of them may
  // be won after the king steps away.
  Bitboard occ = pos.pieces() & ~SquareMask[from] & ~SquareMask[k];
  Bitboard before = pos.attacksFrom(mover, from, occ);
  Bitboard after = pos.attacksFrom(mover, to, occ);
  Bitboard targets = after & ~before & pos.pieces(them) & ~SquareMask[k];
  while (targets) {
    Square s = popLsb(targets);
    if (futilityBase + PieceValueEg[typeOf(pos.pieceOn(s))] >= beta) return true;
  }
  return false;
}

template <NodeKind Kind>
Value quiescence(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta,
                 Depth depth) {
  SearchState& search = th.searcher->search;
  TranspositionTable& tt = th.searcher->tt;
  constexpr bool PvNode = Kind == PV;

  // Step 1. Node setup
  assert(alpha < beta && (PvNode || alpha == beta - 1));
  const Value oldAlpha = alpha;
  Move bestMove = NoMove;
  ss->currentMove = NoMove;
  ss->ply = (ss - 1)->ply + 1;
  assert(ss->ply >= 1 && ss->ply <= MaxPly + 1);
  noteNodePly(th, ss->ply);

  // Step 2. The clock (main worker only), stop, draw and ply limit. A
  // quiescence tree can grow to tens of thousands of nodes below one node
  // search: the clock and the stop cannot wait for it to end.
  if (th.id == 0) countNodeTowardsPoll(search);
  if (isStopRequested(search) || ss->ply > MaxPly || isDraw(pos)) return ValueDraw;

  // Step 3. Check status and the depth its entry is stored under
  const bool inCheck = pos.inCheck();
  const Depth ttDepth = (inCheck || depth >= DepthQsChecks) ? DepthQsChecks : DepthQsNoChecks;

  // Step 4. Transposition lookup
  const Key key = pos.key();
  TranspositionEntry e;
  Move ttMove;
  bool found = probeEntry(tt, pos, key, inCheck, e, ttMove);

  // Step 5. Transposition cutoff (NonPV only)
  if (!PvNode && found && e.value != ValueNone && entryCutsOff(e, ttDepth, beta, ss->ply)) {
    ss->currentMove = ttMove;
    if (e.value >= ValueMateInMaxPly) ss->mateKiller = ttMove;
    return fromStoredValue(e.value, ss->ply);
  }

  // Step 6. Stand pat
  Value bestValue;
  Value futilityBase = -ValueInfinite;
  bool enoughMaterial = false;
  if (inCheck) {
    bestValue = -ValueInfinite;
    ss->eval = ss->evalMargin = ValueNone;
  } else {
    if (PvNode && hasNoLegalMove(pos)) return ValueDraw;
    if (found) {
      ss->eval = bestValue = e.staticEval;
      ss->evalMargin = e.staticEvalMargin;
      if (e.value != ValueNone &&
          (!PvNode || e.bound == BOUND_EXACT || e.value >= ValueKnownWin ||
           e.value <= -ValueKnownWin)) {
        Value v = fromStoredValue(e.value, ss->ply);
        if (((e.bound & BOUND_LOWER) && v >= ss->eval) || ((e.bound & BOUND_UPPER) && v < ss->eval))
          bestValue = v;
      }
    } else {
      Value margin;
      ss->eval = bestValue = staticEvaluation(th, pos, margin);
      ss->evalMargin = margin;
    }
    th.history.updateGain(pos, (ss - 1)->currentMove, (ss - 1)->eval, ss->eval);

    if (bestValue >= beta) {
      if (!found)
        tt.store(key, ValueNone, BOUND_NONE, DepthNone, NoMove, ss->eval, ss->evalMargin);
      return bestValue;
    }
    if (PvNode && bestValue > alpha) alpha = bestValue;
    futilityBase = bestValue + ss->evalMargin + QsDeltaMargin;
    enoughMaterial = pos.nonPawnMaterial(pos.sideToMove()) > PieceValueMg[Rook];
  }

  // Step 7. Captures, promotions, first-level checks or evasions
  MoveSelector picker(pos, th.history, ttMove, depth);
  CheckContext ci(pos);
  const Color us = pos.sideToMove();

  // Step 8. Move loop
  Move x;
  while (alpha < beta && (x = picker.selectNext()) != NoMove) {
    tt.prefetch(pos.keyAfter(x));
    const bool givesCheck = pos.givesCheck(x, ci);

    // Step 8.1. Delta pruning: a capture whose victim cannot lift the stand
    // pat and its margin above alpha, or that wins nothing when the margin
    // alone stays at or below alpha, is skipped.
    if (!inCheck && !givesCheck && x != ttMove && enoughMaterial &&
        moveKind(x) != MovePromotion &&
        !(typeOf(pos.pieceOn(moveFrom(x))) == Pawn && pos.pawnIsPassed(us, moveTo(x)))) {
      const Value fv = futilityBase + PieceValueEg[typeOf(pos.pieceOn(moveTo(x)))] +
                       (moveKind(x) == MoveEnPassant ? PieceValueEg[Pawn] : 0);
      if (fv <= alpha) {
        if (fv > bestValue) bestValue = fv;
        continue;
      }
      if (futilityBase <= alpha && !pos.seeGe(x, 1)) continue;
    }

    // Step 8.2. Losing captures (the exchange ignores what a promotion gains)
    if (!inCheck && moveKind(x) != MovePromotion && !pos.seeGe(x, 0)) continue;

    if (!PvNode) {
      // Step 8.3. Hopeless evasions
      if (inCheck && bestValue > ValueMatedInMaxPly && !pos.isCapture(x) &&
          !(pos.castling() & (shortRight(us) | longRight(us))) && x != ttMove &&
          pos.seeSign(x) < 0)
        continue;

      // Step 8.4. Quiet checks that threaten nothing
      if (!inCheck && givesCheck && x != ttMove && x != ss->mateKiller &&
          (ss - 1)->currentMove != NullMove &&
          ((moveKind(x) == MoveNormal && pos.isEmpty(moveTo(x))) || moveKind(x) == MoveCastling) &&
          ss->eval + QsCheckMargin < beta && !usefulCheck(pos, x, futilityBase, beta))
        continue;
    }

    // Step 8.5. Search the move
    ss->currentMove = x;
    PositionState st;
    makeMove(th, pos, x, st, ci, givesCheck);
    Value v = -quiescence<Kind>(th, pos, ss + 1, -beta, -alpha, depth - OnePly);
    unmakeMove(th, pos, x);
    // A stopped search's values are not stored.
    if (isStopRequested(search)) return bestValue;

    // Step 8.6. Results
    if (v > bestValue) {
      bestValue = v;
      if (v > alpha) {
        bestMove = x;
        if (v >= ValueMateInMaxPly) ss->mateKiller = x;
        alpha = v;
      }
    }
  }

  // Step 9-10. Best move; mate when no evasion was searched
  ss->currentMove = bestMove;
  if (inCheck && bestValue == -ValueInfinite) return matedIn(ss->ply);

  // Step 11. Store
  Bound bound = bestValue <= oldAlpha ? BOUND_UPPER : bestValue >= beta ? BOUND_LOWER : BOUND_EXACT;
  tt.store(key, toStoredValue(bestValue, ss->ply), bound, ttDepth, bestMove, ss->eval,
           ss->evalMargin);
  return bestValue;
}

template Value quiescence<NonPV>(ThreadSlot&, Position&, PlyState*, Value, Value, Depth);
template Value quiescence<PV>(ThreadSlot&, Position&, PlyState*, Value, Value, Depth);
