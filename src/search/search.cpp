#include "search/search.h"

#include <cstdlib>

#include "board/check.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "movegen/history.h"
#include "movegen/picker.h"
#include "search/control.h"
#include "search/node_count.h"
#include "search/quiescence.h"
#include "search/threads.h"

namespace {


template <NodeKind Kind>
inline Value childSearch(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth) {
  return searchOrQuiesce<Kind>(pos, ss, alpha, beta, depth);
}

bool isQuiet(const Position& pos, Move m) { return isRealMove(m) && !pos.isCaptureOrPromotion(m); }

// One of the three squares lies strictly between the other two.
bool inLine(Square a, Square b, Square c) {
  return (BetweenMask[a][b] & SquareMask[c]) || (BetweenMask[a][c] & SquareMask[b]) ||
         (BetweenMask[b][c] & SquareMask[a]);
}

const PositionState* stateBack(const Position& pos, int n) {
  const PositionState* s = pos.state();
  while (s && n-- > 0) s = s->previous;
  return s;
}

}  // namespace

void copyLine(Move* dest, Move first, const Move* childLine) {
  *dest++ = first;
  if (childLine)
    while (*childLine != NoMove) *dest++ = *childLine++;
  *dest = NoMove;
}

void learnFromCutoff(const Position& pos, PlyState* ss, Move bestMove, Depth depth,
                     const Move* quiets, int penalizedCount) {
  if (bestMove != ss->killers[0]) {
    ss->killers[1] = ss->killers[0];
    ss->killers[0] = bestMove;
  }
  History.reward(pos.pieceOn(moveFrom(bestMove)), moveTo(bestMove), depth);
  for (int i = 0; i < penalizedCount; ++i)
    History.penalize(pos.pieceOn(moveFrom(quiets[i])), moveTo(quiets[i]), depth);
}

template <NodeKind Kind>
Value searchOrQuiesce(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth) {
  return depth < OnePly ? quiescence<Kind>(pos, ss, alpha, beta, DepthZero)
                        : searchNode<Kind>(pos, ss, alpha, beta, depth);
}

template <NodeKind Kind>
Value searchNode(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth) {
  constexpr bool PvNode = Kind == PV;
  const int threadId = pos.threadId();
  const Color us = pos.sideToMove();
  const Color them = us ^ 1;

  // Step 1. Node setup
  clearChildRecords(ss);
  Value bestValue = -ValueInfinite;
  Move bestMove = NoMove;
  int moveCount = 0;
  Move threatMove = NoMove;
  const Value oldAlpha = alpha;
  const bool inCheck = pos.inCheck();
  const int ply = ss->ply;
  const Move p1 = (ss - 1)->currentMove;
  const Move p2 = (ss - 2)->currentMove;
  noteNodePly(threadId, ply);

  // Step 2. Polling, main thread only
  if (threadId == 0 && ++nodesSincePoll.count > NodesBetweenPolls) {
    nodesSincePoll.count = 0;
    pollSearch();
  }

  // Step 3. Early exits
  if (isStopRequested() || cutoffAtSplitPoint(threadId) || pos.isDraw() || ply > MaxPly)
    return ValueDraw;

  // Step 4. Mate-distance pruning
  if (matedIn(ply) > alpha) alpha = matedIn(ply);
  if (mateIn(ply + 1) < beta) beta = mateIn(ply + 1);
  if (alpha >= beta) return alpha;

  // Step 5. Transposition lookup
  const Move excludedMove = ss->excludedMove;
  const Key key = excludedMove ? pos.key() ^ Key(excludedMove) ^ ZobExclusion : pos.key();
  TranspositionEntry e;
  Move ttMove;
  bool found = probeEntry(pos, key, inCheck, e, ttMove);

  // Step 6. Transposition cutoff
  if (found && e.value != ValueNone &&
      (PvNode ? (e.depth >= depth && e.bound == BOUND_EXACT && alpha < e.value && e.value < beta)
              : entryCutsOff(e, depth, beta, ply))) {
    TT.store(key, e.value, e.bound, e.depth, e.move, e.staticEval, e.staticEvalMargin);
    ss->currentMove = ttMove;
    if (e.value >= ValueMateInMaxPly) ss->mateKiller = ttMove;
    if (e.value >= beta && isQuiet(pos, ttMove) && ttMove != ss->killers[0]) {
      ss->killers[1] = ss->killers[0];
      ss->killers[0] = ttMove;
    }
    return fromStoredValue(e.value, ply);
  }

  // Step 7. Static evaluation
  Value refined = ValueNone;
  if (inCheck)
    ss->eval = ss->evalMargin = ValueNone;
  else {
    if (found) {
      ss->eval = e.staticEval;
      ss->evalMargin = e.staticEvalMargin;
      refined = PvNode ? ss->eval : refinedValue(e, ss->eval, ply);
    } else {
      Value margin;
      ss->eval = evaluate(pos, margin);
      ss->evalMargin = margin;
      TT.store(key, ValueNone, BOUND_NONE, DepthNone, NoMove, ss->eval, ss->evalMargin);
      refined = ss->eval;
    }
    History.updateGain(pos, p1, (ss - 1)->eval, ss->eval);
  }

  const Value ourMaterial = pos.nonPawnMaterial(us);
  const Value theirMaterial = pos.nonPawnMaterial(them);
  const bool weHaveQueen = pos.pieceCount(us, Queen) != 0;

  // Step 8. Razoring (NonPV)
  if (!PvNode && depth < 8 && !inCheck && refined + 512 + 16 * depth < beta && ttMove == NoMove &&
      !excludedMove && std::abs(beta) < ValueMateInMaxPly && !pos.pawnOnSeventh(us)) {
    Value rbeta = beta - (512 + 16 * depth);
    Value v = quiescence<NonPV>(pos, ss, rbeta - 1, rbeta, DepthZero);
    if (v < rbeta) return v;
  }

  // Step 9. Static null-move pruning (NonPV)
  if (!PvNode && !ss->skipNullMove && depth < 8 && !inCheck &&
      refined - futilityMargin(depth, 0) >= beta && std::abs(beta) < ValueMateInMaxPly &&
      ourMaterial)
    return refined - futilityMargin(depth, 0);

  // Step 10. Score estimate
  Value estimate;
  if (inCheck)
    estimate = pos.capturedType() != NoPieceType ? -ValueNone : -(ss - 1)->eval;
  else {
    estimate = ss->eval;
    if ((ss - 1)->eval != ValueNone && -(ss - 1)->eval < estimate) estimate = -(ss - 1)->eval;
  }

  // Step 11. Persistent-score probe
  const Value persistent = persistentScore.load(std::memory_order_relaxed);
  if (persistent != 0) {
    Depth fullDepth = depth + (ss - 1)->reduction;
    if (fullDepth >= 40 && estimate + 250 < alpha && alpha < -std::abs(persistent) &&
        !excludedMove && estimate > -15000 && fortressTest(pos, us)) {
      Value t = pos.pieceCount(us, Pawn) ? estimate + estimate / 6 + 4 * (30 - fullDepth)
                                         : estimate - depth;
      Value v = PvNode ? searchOrQuiesce<PV>(pos, ss, t, beta, fullDepth)
                       : searchOrQuiesce<NonPV>(pos, ss, t, t + 1, fullDepth);
      if (v <= t) return v;
      if (isQuiet(pos, ss->currentMove)) return v > -std::abs(persistent) ? v : -std::abs(persistent);
    }
  }

  // Step 12. Null-move search with verification, ProbCut and threat tests (NonPV)
  if (!PvNode && !ss->skipNullMove && depth > 2 && !inCheck && refined >= beta) {
    bool drawHeld = drawInWindow.load(std::memory_order_relaxed) && beta == 0 && ss->eval >= 0 &&
                    theirMaterial < ourMaterial &&
                    !(weHaveQueen && ourMaterial >= QueenAndRookMaterial);
    if (!drawHeld && std::abs(beta) < ValueMateInMaxPly && ourMaterial) {
      ss->currentMove = NullMove;
      Depth R = depth / 4 + 6 + (refined - PieceValueMg[Pawn] > beta ? 2 : 0);
      PositionState st;
      pos.doNullMove(st);
      (ss + 1)->skipNullMove = true;
      Value nullValue = -childSearch<NonPV>(pos, ss + 1, -beta, -alpha, depth - R);
      (ss + 1)->skipNullMove = false;
      pos.undoNullMove();

      if (nullValue >= beta) {
        if (nullValue >= ValueMateInMaxPly) nullValue = beta;
        if (depth < 16) return nullValue;

        // First verification: the same node without a null move.
        Value vbeta = beta;
        Value margin = std::abs(beta) / 2 - 100 > 250 ? std::abs(beta) / 2 - 100 : 250;
        if (ss->eval - margin > beta && pos.state()->pliesFromNull >= ply - 1)
          vbeta = std::min(beta + depth * depth / 4, ss->eval - 149);
        ss->skipNullMove = true;
        Value v = childSearch<NonPV>(pos, ss, vbeta - 1, vbeta, depth - R);
        ss->skipNullMove = false;
        if (v >= vbeta) {
          // Second verification: without the best move's piece type (pawns)
          // or without the move itself, against zugzwang.
          Move b = ss->currentMove;
          if (isRealMove(b) && (isPawnMove(pos, b) || theirMaterial < QueenAndRookMaterial)) {
            ss->skipNullMove = true;
            Move exclusion = isPawnMove(pos, b) ? pieceTypeExclusion(Pawn) : b;
            ss->excludedMove = exclusion;
            vbeta -= depth;
            v = childSearch<NonPV>(pos, ss, vbeta - 1, vbeta, depth / 2 - 4);
            ss->skipNullMove = false;
            if (v < vbeta && exclusion == pieceTypeExclusion(Pawn)) {
              ss->threatFlag = true;
              ss->excludedMove = NoMove;
              if ((ss - 1)->reduction != 0) return alpha;
            }
            ss->excludedMove = NoMove;
          }
          if (v >= vbeta) return nullValue;
        }
      } else {
        threatMove = (ss + 1)->currentMove;

        // ProbCut: a capture that beats beta by a margin at a reduced depth.
        if (depth < 16) {
          Value pbeta = std::max(beta + 200, std::min(ss->eval + 100, 15000));
          MoveSelector captures(pos, ttMove != NoMove && pos.isCaptureOrPromotion(ttMove) ? ttMove : NoMove,
                                DepthQsNoChecks);
          CheckContext ci(pos);
          Move x;
          while ((x = captures.selectNext()) != NoMove) {
            ss->currentMove = x;
            PositionState cst;
            countNode(threadId);
            pos.doMove(x, cst, ci, pos.givesCheck(x, ci));
            Value v = -childSearch<NonPV>(pos, ss + 1, -pbeta, -pbeta + 1, depth - 8);
            pos.undoMove(x);
            if (v >= pbeta) return v;
          }
        }

        // A mate threat while well ahead in material, or a threat connected
        // with the opponent's last move: the parent's reduction was unsafe.
        if (nullValue <= ValueMatedInMaxPly && ourMaterial - theirMaterial >= PieceValueMg[Knight]) {
          ss->threatFlag = true;
          if ((ss - 1)->reduction != 0) return alpha;
        }
        if (depth < 10 && (ss - 1)->reduction != 0 && threatMove != NoMove &&
            movesConnected(pos, p1, threatMove)) {
          ss->threatFlag = true;
          return alpha;
        }
      }
    }
  }

  // Step 13. Internal iterative deepening
  if (ttMove == NoMove) {
    bool run = PvNode ? depth >= 10
                      : depth >= 16 && (beta == 0 || ss->threatFlag ||
                                        (!inCheck && ss->eval + 256 >= beta));
    if (run) {
      Depth iidDepth = PvNode ? depth - 4 : depth / 2;
      ss->skipNullMove = true;
      Value v = PvNode ? childSearch<PV>(pos, ss, alpha, beta, iidDepth)
                       : childSearch<NonPV>(pos, ss, alpha, beta, iidDepth);
      if (!excludedMove) ss->skipNullMove = false;
      if (isRealMove(ss->currentMove)) {
        ttMove = ss->currentMove;
        e = TranspositionEntry{};
        e.move = uint16_t(ttMove);
        e.bound = BOUND_LOWER;
        e.value = int16_t(v);
        e.depth = int16_t(iidDepth);
        e.staticEval = e.staticEvalMargin = int16_t(ValueNone);
        found = true;
      }
    }
  }

  // Step 14. Stable-score probe
  const Value stable = stableScore.load(std::memory_order_relaxed);
  if (depth >= 60 && estimate - 650 > beta && alpha < -stable && -stable <= beta &&
      beta <= alpha + 32 && !excludedMove) {
    Value d = std::min(std::max(estimate, Value(-396)) - depth, 0);
    ss->skipNullMove = true;
    Value v = childSearch<NonPV>(pos, ss, d - 1, d, depth / 2);
    ss->skipNullMove = false;
    if (!PvNode) return (v < d && v > -stable) ? -stable - 1 : v;
    if (v < d) {
      ss->skipNullMove = true;
      v = childSearch<NonPV>(pos, ss, -stable, -stable + 1, depth);
      ss->skipNullMove = false;
      if (v < d && v > -stable) return -stable - 1;
    }
    if (beta - alpha < 32) return v;
  }

  // Step 15. Lone-holding-move test (NonPV)
  if (!PvNode && drawInWindow.load(std::memory_order_relaxed) && depth >= 16 && beta == 0 &&
      ss->eval >= 0 && !(ourMaterial >= QueenAndRookMaterial && weHaveQueen) &&
      theirMaterial < ourMaterial && !ss->skipNullMove && !ss->threatFlag && found &&
      e.move != NoMove && e.value >= 0 && (e.bound & BOUND_LOWER)) {
    const Move holding = e.move;
    Depth rd = depth - depth / 4 - 8;
    if (isPawnMove(pos, holding) && pos.seeSign(holding) < 0) rd = depth - 2;
    MoveSelector picker(pos, NoMove, ss->mateKiller, ss->killers);
    CheckContext ci(pos);
    const PositionState* fourBack = stateBack(pos, 4);
    Move x;
    while ((x = picker.selectNext()) != NoMove) {
      const Square from = moveFrom(x), to = moveTo(x);
      const Piece mover = pos.pieceOn(from);
      const PieceType moverType = typeOf(mover);
      const bool check = pos.givesCheck(x, ci);
      if (to == moveTo(holding)) continue;
      if (isRealMove(p2) && to == moveFrom(p2)) continue;
      if (check && returnsOnOwnPath(pos, x)) continue;
      if (moverType == Pawn && !pos.isCaptureOrPromotion(x) && !inCheck) continue;
      if (from == moveTo(p2) && isRealMove(p2) && moverType >= Pawn && moverType <= Rook &&
          !check && inLine(from, to, moveFrom(p2)))
        continue;
      if (from == moveFrom(holding) && moverType != King && madeByKing(pos, p1) && ply >= 5 &&
          fourBack && distance(moveTo(p1), fourBack->lastMoverKingSquare) < 2)
        continue;
      if (moverType == King && isRealMove(p1) && !madeByKing(pos, p1) && (SquareMask[to] & BoardEdge))
        continue;
      if (isRealMove(p1)) {
        Piece last = pos.pieceOn(moveTo(p1));
        PieceType lastType = typeOf(last);
        if (last != NoPiece && lastType >= Pawn && lastType <= Rook &&
            PieceValueMg[lastType] + 600 < PieceValueMg[moverType] &&
            (pos.attacksFrom(last, moveTo(p1), pos.pieces()) & SquareMask[from]))
          continue;
      }

      const bool losing = pos.seeSign(x) < 0;
      ss->currentMove = x;
      PositionState st;
      countNode(threadId);
      pos.doMove(x, st, ci, check);
      if (losing && -quiescence<PV>(pos, ss + 1, 0, 1, DepthZero) < 0) {
        pos.undoMove(x);
        continue;
      }
      Value v = -childSearch<NonPV>(pos, ss + 1, 0, 1, rd);
      pos.undoMove(x);
      if (v >= 0) return v;
    }
    ss->threatFlag = true;
    if ((ss - 1)->reduction != 0) return alpha;
  }

  // Step 16. Move-loop preparation
  MoveSelector picker(pos, ttMove, ss->mateKiller, ss->killers);
  CheckContext ci(pos);
  const Value futilityBase = ss->eval + ss->evalMargin;
  const bool singularNode = depth >= (PvNode ? 12 : 16) && found && e.move != NoMove &&
                            !excludedMove && (e.bound & BOUND_LOWER) &&
                            (e.depth >= depth - 6 || ss->threatFlag);
  Move quiets[MaxMoves];
  int quietCount = 0;
  Move childPv[PvNode ? MaxPly + 2 : 1];
  bool splitDone = false;

  // Step 17. Move loop
  Move x;
  // A stopped search leaves at once: its remaining moves would each be made
  // and counted only for their searches to return unused.
  while (beta > -ValueInfinite && bestValue < beta && !isStopRequested() &&
         (x = picker.selectNext()) != NoMove) {
    // Step 17.1. A cutoff at a split point above ends the loop
    if (cutoffAtSplitPoint(threadId)) break;
    TT.prefetch(pos.keyAfter(x));

    const Square from = moveFrom(x), to = moveTo(x);
    const PieceType moverType = typeOf(pos.pieceOn(from));

    // Step 17.2. Exclusion
    if (excludedMove &&
        (x == excludedMove || excludedMove == pieceTypeExclusion(moverType) ||
         (moverType != King && isRealMove(p2) && moveFrom(p2) == to)))
      continue;

    // Step 17.3
    ++moveCount;
    (ss + 1)->pv = nullptr;
    const bool isFirstMove = PvNode && moveCount == 1;

    // Step 17.4. Check; an exclusion search tries no checking move
    const bool givesCheck = pos.givesCheck(x, ci);
    if (excludedMove && givesCheck) {
      --moveCount;
      continue;
    }

    // Step 17.5. Extensions
    const bool captureOrPromotion = pos.isCaptureOrPromotion(x);
    bool dangerous = false;
    Depth ext = moveExtension(pos, Kind, x, captureOrPromotion, givesCheck, dangerous);

    // Step 17.6-7. King walk into new squares in the endgame; checks while
    // defending a lost-looking ending
    extendKingWalkAndCheck(pos, ss, x, beta, depth, givesCheck, persistent, PvNode && isFirstMove,
                           dangerous, ext);

    // Step 17.8. Singular extension
    if (singularNode && x == e.move && ext < 2) {
      Value tv = fromStoredValue(e.value, ply);
      if (std::abs(tv) < ValueKnownWin) {
        Value rbeta = tv - depth;
        Move exclusion = (!inCheck && !pos.isCapture(x) &&
                          (moverType == Pawn || moverType == King || givesCheck))
                             ? pieceTypeExclusion(moverType)
                             : x;
        ss->excludedMove = exclusion;
        ss->skipNullMove = true;
        Value v = childSearch<NonPV>(pos, ss, rbeta - 1, rbeta, depth / 2);
        ss->skipNullMove = false;
        ss->excludedMove = NoMove;
        if (v < rbeta)
          ext = 2;
        else {
          Move other = ss->currentMove;
          if (moveFrom(other) != from && moveTo(other) != to &&
              theirMaterial >= QueenAndRookMaterial)
            ext = -1;
        }
      }
    }

    // Step 17.9
    ss->currentMove = x;
    const Depth newDepth = depth - OnePly + ext;
    const bool castling = moveKind(x) == MoveCastling;
    const bool isKiller = x == ss->killers[0] || x == ss->killers[1];

    // Step 17.10. Move-count, futility and exchange pruning (NonPV)
    if (!PvNode && !captureOrPromotion && !castling && !dangerous && x != ss->mateKiller &&
        !inCheck && bestValue > ValueMatedInMaxPly && std::abs(beta) < ValueMateInMaxPly) {
      if (moveCount >= futilityMoveCount(depth) &&
          (threatMove == NoMove || !defendsAgainstThreat(pos, x, threatMove)) &&
          bestValue >= futilityBase - PieceValueMg[Pawn])
        continue;
      Depth predictedDepth = newDepth;
      if (p1 != NullMove && !isKiller) predictedDepth -= reductionFor(NonPV, depth, moveCount);
      Value fv = futilityMargin(predictedDepth, moveCount) +
                 History.gainOf(pos.pieceOn(from), to) + futilityBase;
      if (fv < beta) {
        if (fv > bestValue) bestValue = fv;
        continue;
      }
      if (predictedDepth < 4 && pos.seeSign(x) < 0) continue;
    }

    // Step 17.11. Make the move
    PositionState st;
    countNode(threadId);
    pos.doMove(x, st, ci, givesCheck);
    if (!captureOrPromotion) quiets[quietCount++] = x;

    // Step 17.12-13. Search it: reduced, then full depth with a null window,
    // then (PV) with the full window
    Value v = -ValueInfinite;
    const bool fullSearch = searchReducedFirst(
        pos, ss, Kind, alpha, depth, newDepth, moveCount,
        !captureOrPromotion && !dangerous && !castling && !isKiller, isFirstMove, v);
    if (fullSearch) v = -childSearch<NonPV>(pos, ss + 1, -(alpha + 1), -alpha, newDepth);
    if (PvNode) {
      (ss + 1)->threatFlag = false;
      if (isFirstMove || (alpha < v && v < beta)) {
        (ss + 1)->pv = childPv;
        childPv[0] = NoMove;
        v = -childSearch<PV>(pos, ss + 1, -beta, -alpha, newDepth);
      }
    } else
      (ss + 1)->threatFlag = false;
    pos.undoMove(x);

    // Step 17.14. Results
    if (v > bestValue) {
      if (!PvNode) {
        bestValue = v;
        if (v > alpha) bestMove = x;
      } else {
        if (!(v == stable + 1 && !isFirstMove)) bestValue = v;
        if (v > alpha) {
          if (v < beta) alpha = v;
          if (ss->pv) copyLine(ss->pv, x, (ss + 1)->pv);
          bestMove = x;
        }
      }
    }

    // Step 17.15. Split offer
    if (depth >= minimumSplitDepth() && bestValue < beta && !excludedMove &&
        availableThreadExists(threadId) && !isStopRequested() && !cutoffAtSplitPoint(threadId)) {
      if (split(pos, ss, alpha, beta, bestValue, bestMove, depth, PvNode ? NoMove : threatMove,
                moveCount, picker, PvNode))
        splitDone = true;
    }
  }

  // Step 18-19. Best move; no move searched
  ss->currentMove = bestMove;
  if (moveCount == 0) return excludedMove ? oldAlpha : inCheck ? matedIn(ply) : ValueDraw;

  // Step 20. An interrupted search stores nothing
  if (isStopRequested() || cutoffAtSplitPoint(threadId)) return bestValue;

  // Step 21. Store and learn
  Bound bound = bestValue <= oldAlpha ? BOUND_UPPER : bestValue >= beta ? BOUND_LOWER : BOUND_EXACT;
  TT.store(key, toStoredValue(bestValue, ply), bound, ss->threatFlag ? DepthNone : depth, bestMove,
           ss->eval, ss->evalMargin);
  if (bestValue >= ValueMateInMaxPly) ss->mateKiller = bestMove;
  if (bestValue >= beta && isQuiet(pos, bestMove))
    // The cutoff move is the last listed one unless the moves after the split
    // were searched by the split point.
    learnFromCutoff(pos, ss, bestMove, depth, quiets, splitDone ? quietCount : quietCount - 1);

  // Step 22
  return bestValue;
}

template Value searchNode<NonPV>(Position&, PlyState*, Value, Value, Depth);
template Value searchNode<PV>(Position&, PlyState*, Value, Value, Depth);
template Value searchOrQuiesce<NonPV>(Position&, PlyState*, Value, Value, Depth);
template Value searchOrQuiesce<PV>(Position&, PlyState*, Value, Value, Depth);
