#include "search/split_search.h"

#include <mutex>

#include "board/check.h"
#include "movegen/picker.h"
#include "search/control.h"
#include "search/move_step.h"
#include "search/searcher.h"
#include "search/threads.h"
#include "search/tt.h"

// The lock is held at the top of every iteration and on leaving; moves are
// searched without it.
template <NodeKind Kind>
Value searchSplitPoint(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta,
                       Depth depth) {
  constexpr bool PvNode = Kind == PV;
  SplitPoint* sp = ss->splitPoint;
  const SearchState& search = th.searcher->search;

  // Step 1. Setup: the master has done everything before the move loop
  ss->ply = (ss - 1)->ply + 1;
  const Value stable = search.stableScore.load(std::memory_order_relaxed);
  CheckContext ci(pos);
  Move childPv[PvNode ? MaxPly + 2 : 1];
  MoveLoopFrame frame(th, pos, ss, ci, depth, beta,
                      search.persistentScore.load(std::memory_order_relaxed));
  frame.threatMove = sp->threatMove;
  frame.childPv = PvNode ? childPv : nullptr;
  frame.sharedAlpha = &sp->alpha;
  frame.sharedBestValue = &sp->bestValue;
  // A helper searches on a copy of the master's sums, on top of its own
  // frames: a master waiting at a split point of its own still needs them
  // when it gets back there. Read once: the next search may set useNet
  // again as soon as this thread has left.
  const bool helperNet = th.useNet && th.id != sp->master;
  if (helperNet) th.net.pushCopy(sp->netSums);

  // Step 2. Move loop
  std::unique_lock<SpinLock> held(sp->lock);
  Value bestValue = sp->bestValue.load(std::memory_order_relaxed);
  while (bestValue < beta) {
    // Step 2.1-2.3. The next move, unless the search has stopped or a split
    // point above has been cut off
    const Move x = sp->picker->selectNext();
    if (x == NoMove || cutoffAtSplitPoint(th) || isStopRequested(search)) break;
    const int moveCount = ++sp->moveCount;
    held.unlock();
    th.searcher->tt.prefetch(pos.keyAfter(x));
    const bool isFirstMove = PvNode && moveCount == 1;

    // Step 2.4-2.6. Extend, prune (against the shared best value), make and
    // search it with the split point's current alpha
    const MoveOutcome r =
        searchMove<Kind>(frame, x, pos.givesCheck(x, ci), isFirstMove, moveCount, alpha, bestValue);
    held.lock();
    if (!r.searched) {
      if (r.value > sp->bestValue.load(std::memory_order_relaxed))
        sp->bestValue.store(r.value, std::memory_order_relaxed);
      bestValue = sp->bestValue.load(std::memory_order_relaxed);
      continue;
    }
    const Value v = r.value;

    // Step 2.7. Results go into the split point
    bestValue = sp->bestValue.load(std::memory_order_relaxed);
    if (PvNode) alpha = sp->alpha.load(std::memory_order_relaxed);
    if (v > bestValue && !cutoffAtSplitPoint(th)) {
      if (!PvNode) {
        bestValue = v;
        sp->bestValue.store(v, std::memory_order_relaxed);
        if (v > sp->alpha.load(std::memory_order_relaxed)) {
          sp->cutoff.store(true, std::memory_order_relaxed);
          sp->bestMove = x;
        }
      } else {
        if (countsAsScore(v, stable, isFirstMove)) {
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

  // Step 3. Leave, this thread's evaluator back as it was first: once the
  // master sees it gone, the next search may reset it. The sequentially
  // consistent store pairs with the master's test (idleLoop).
  if (helperNet) th.net.pop();
  sp->slaves[th.id].store(false);
  held.unlock();
  return bestValue;
}

template Value searchSplitPoint<NonPV>(ThreadSlot&, Position&, PlyState*, Value, Value, Depth);
template Value searchSplitPoint<PV>(ThreadSlot&, Position&, PlyState*, Value, Value, Depth);
