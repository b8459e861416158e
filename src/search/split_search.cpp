#include "search/split_search.h"

#include <cstdlib>
#include <mutex>

#include "board/check.h"
#include "movegen/history.h"
#include "movegen/picker.h"
#include "search/control.h"
#include "search/node_count.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/tt.h"

// The lock is held at the top of every iteration and on leaving; moves are
// searched without it.
template <NodeKind Kind>
Value searchSplitPoint(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth) {
  constexpr bool PvNode = Kind == PV;
  SplitPoint* sp = ss->splitPoint;
  const int threadId = pos.threadId();

  // Step 1. Setup: the master has done everything before the move loop
  ss->ply = (ss - 1)->ply + 1;
  const Move threatMove = sp->threatMove;
  const Value futilityBase = ss->eval + ss->evalMargin;
  const bool inCheck = pos.inCheck();
  const Move p1 = (ss - 1)->currentMove;
  const Value persistent = persistentScore.load(std::memory_order_relaxed);
  const Value stable = stableScore.load(std::memory_order_relaxed);
  CheckContext ci(pos);
  Move childPv[PvNode ? MaxPly + 2 : 1];

  // Step 2. Move loop
  std::unique_lock<SpinLock> held(sp->lock);
  Value bestValue = sp->bestValue.load(std::memory_order_relaxed);
  while (bestValue < beta) {
    // Step 2.1-2.3. The next move, unless the search has stopped or a split
    // point above has been cut off
    const Move x = sp->picker->selectNext();
    if (x == NoMove || cutoffAtSplitPoint(threadId) || isStopRequested()) break;
    const int moveCount = ++sp->moveCount;
    held.unlock();
    TT.prefetch(pos.keyAfter(x));
    (ss + 1)->pv = nullptr;
    const bool isFirstMove = PvNode && moveCount == 1;

    const Square from = moveFrom(x), to = moveTo(x);

    // Step 2.4. Check, extensions, king walk and the check extension of
    // lost-looking endings, as in the node search
    const bool givesCheck = pos.givesCheck(x, ci);
    const bool captureOrPromotion = pos.isCaptureOrPromotion(x);
    bool dangerous = false;
    Depth ext = moveExtension(pos, Kind, x, captureOrPromotion, givesCheck, dangerous);
    extendKingWalkAndCheck(pos, ss, x, beta, depth, givesCheck, persistent, PvNode && isFirstMove,
                           dangerous, ext);

    ss->currentMove = x;
    const Depth newDepth = depth - OnePly + ext;
    const bool castling = moveKind(x) == MoveCastling;
    const bool isKiller = x == ss->killers[0] || x == ss->killers[1];

    // Step 2.5. Move-count, futility and exchange pruning (NonPV) against the
    // split point's best value
    if (!PvNode && !captureOrPromotion && !castling && !dangerous && x != ss->mateKiller &&
        !inCheck && std::abs(beta) < ValueMateInMaxPly) {
      const Value sharedBest = sp->bestValue.load(std::memory_order_relaxed);
      if (sharedBest > ValueMatedInMaxPly) {
        if (moveCount >= futilityMoveCount(depth) &&
            (threatMove == NoMove || !defendsAgainstThreat(pos, x, threatMove)) &&
            sharedBest >= futilityBase - PieceValueMg[Pawn]) {
          held.lock();
          bestValue = sp->bestValue.load(std::memory_order_relaxed);
          continue;
        }
        Depth predictedDepth = newDepth;
        if (p1 != NullMove && !isKiller) predictedDepth -= reductionFor(NonPV, depth, moveCount);
        const Value fv = futilityMargin(predictedDepth, moveCount) +
                         History.gainOf(pos.pieceOn(from), to) + futilityBase;
        if (fv < beta) {
          held.lock();
          if (fv > sp->bestValue.load(std::memory_order_relaxed))
            sp->bestValue.store(fv, std::memory_order_relaxed);
          bestValue = sp->bestValue.load(std::memory_order_relaxed);
          continue;
        }
        if (predictedDepth < 4 && pos.seeSign(x) < 0) {
          held.lock();
          bestValue = sp->bestValue.load(std::memory_order_relaxed);
          continue;
        }
      }
    }

    // Step 2.6. Make and search the move with the split point's current alpha
    PositionState st;
    countNode(threadId);
    pos.doMove(x, st, ci, givesCheck);
    alpha = sp->alpha.load(std::memory_order_relaxed);
    Value v = -ValueInfinite;
    const bool fullSearch = searchReducedFirst(
        pos, ss, Kind, alpha, depth, newDepth, moveCount,
        !captureOrPromotion && !dangerous && !castling && !isKiller, isFirstMove, v);
    if (fullSearch) {
      alpha = sp->alpha.load(std::memory_order_relaxed);
      v = -searchOrQuiesce<NonPV>(pos, ss + 1, -(alpha + 1), -alpha, newDepth);
    }
    if (PvNode) {
      (ss + 1)->threatFlag = false;
      alpha = sp->alpha.load(std::memory_order_relaxed);
      if (isFirstMove || (alpha < v && v < beta)) {
        (ss + 1)->pv = childPv;
        childPv[0] = NoMove;
        v = -searchOrQuiesce<PV>(pos, ss + 1, -beta, -alpha, newDepth);
      }
    } else
      (ss + 1)->threatFlag = false;
    pos.undoMove(x);

    // Step 2.7. Results go into the split point
    held.lock();
    bestValue = sp->bestValue.load(std::memory_order_relaxed);
    if (PvNode) alpha = sp->alpha.load(std::memory_order_relaxed);
    if (v > bestValue && !cutoffAtSplitPoint(threadId)) {
      if (!PvNode) {
        bestValue = v;
        sp->bestValue.store(v, std::memory_order_relaxed);
        if (v > sp->alpha.load(std::memory_order_relaxed)) {
          sp->cutoff.store(true, std::memory_order_relaxed);
          sp->bestMove = x;
        }
      } else {
        if (!(v == stable + 1 && !isFirstMove)) {
          bestValue = v;
          sp->bestValue.store(v, std::memory_order_relaxed);
        }
        if (v > alpha) {
          if (v < beta)
            sp->alpha.store(v, std::memory_order_relaxed);
          else
            sp->cutoff.store(true, std::memory_order_relaxed);
          if (sp->masterPlyState->pv) copyLine(sp->masterPlyState->pv, x, (ss + 1)->pv);
          sp->bestMove = x;
        }
      }
    }
  }

  // Step 3. Leave. The sequentially consistent store pairs with the
  // master's test (idleLoop).
  sp->slaves[threadId].store(false);
  held.unlock();
  return bestValue;
}

template Value searchSplitPoint<NonPV>(Position&, PlyState*, Value, Value, Depth);
template Value searchSplitPoint<PV>(Position&, PlyState*, Value, Value, Depth);
