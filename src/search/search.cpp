#include "search/search.h"

#include <cassert>
#include <cstdlib>
#include <optional>

#include "board/check.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/net_evaluate.h"
#include "search/control.h"
#include "search/history.h"
#include "search/move_step.h"
#include "search/node_count.h"
#include "search/picker.h"
#include "search/quiescence.h"
#include "search/threads.h"
#include "search/tuning.h"

namespace {

bool isQuiet(const Position& pos, Move m) { return isRealMove(m) && !pos.isCaptureOrPromotion(m); }

const PositionState* stateBack(const Position& pos, int n) {
  const PositionState* s = pos.state();
  while (s && n-- > 0) s = s->previous;
  return s;
}

// The main and both continuation histories of a quiet move move by bonus.
void updateQuietHistories(ThreadSlot& th, const Position& pos, const PlyState* ss, Move m,
                          int bonus) {
  const Piece piece = pos.pieceOn(moveFrom(m));
  const Square to = moveTo(m);
  th.history.updateQuiet(pos.sideToMove(), m, bonus);
  for (int back = 0; back < 2; ++back) {
    const PlyState* s = ss - 1 - back;
    th.history.updateContinuation(back, s->movedPiece, s->movedTo, piece, to, bonus);
  }
}

void updateCaptureHistory(ThreadSlot& th, const Position& pos, Move m, int bonus) {
  th.history.updateCapture(pos.pieceOn(moveFrom(m)), moveTo(m), capturedTypeOf(pos, m), bonus);
}

// A cutoff move earns history and the other tried moves of its kind lose
// as much; the tried captures lose it after a quiet cutoff too, as they
// were ordered before it and failed. A quiet cutoff move becomes a killer.
void learnFromCutoff(ThreadSlot& th, const Position& pos, PlyState* ss, Move bestMove,
                     Depth depth, const TriedMoves& tried) {
  const int bonus = historyBonus(depth);
  if (isQuiet(pos, bestMove)) {
    if (bestMove != ss->killers[0]) {
      ss->killers[1] = ss->killers[0];
      ss->killers[0] = bestMove;
    }
    updateQuietHistories(th, pos, ss, bestMove, bonus);
    for (int i = 0; i < tried.quietCount; ++i)
      if (tried.quiets[i] != bestMove) updateQuietHistories(th, pos, ss, tried.quiets[i], -bonus);
  } else
    updateCaptureHistory(th, pos, bestMove, bonus);
  for (int i = 0; i < tried.captureCount; ++i)
    if (tried.captures[i] != bestMove) updateCaptureHistory(th, pos, tried.captures[i], -bonus);
}

}  // namespace

void copyLine(Move* dest, Move first, const Move* childLine) {
  *dest++ = first;
  if (childLine)
    while (*childLine != NoMove) *dest++ = *childLine++;
  *dest = NoMove;
}

namespace {

// A test's check: the incremental net value against the one from scratch.
[[gnu::noinline]] void checkNetValue(ThreadSlot& th, const Position& pos) {
  NetCheck& check = th.searcher->netCheck;
  const bool equal = th.net.evaluate(pos) == nnue::referenceEvaluate(th.net.network(), pos);
  check.checked.fetch_add(1, std::memory_order_relaxed);
  if (th.id != 0) check.byHelpers.fetch_add(1, std::memory_order_relaxed);
  if (!equal) check.mismatches.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Value staticEvaluation(ThreadSlot& th, const Position& pos, Value& margin) {
  Value raw;
  if (!th.useNet)
    raw = evaluate(pos, th.evalTables, margin);
  else {
    if (th.searcher->netCheck.enabled) [[unlikely]]
      checkNetValue(th, pos);
    raw = evaluateWithNet(pos, th.evalTables, th.net, margin);
  }
  return th.correction.corrected(pos.sideToMove(), pos.pawnKey(), raw);
}

void evaluateNode(ThreadSlot& th, const Position& pos, PlyState* ss, Key key, bool inCheck,
                  const TranspositionEntry* e) {
  if (inCheck) {
    ss->eval = ss->evalMargin = ValueNone;
    return;
  }
  if (e) {
    ss->eval = e->staticEval;
    ss->evalMargin = e->staticEvalMargin;
  } else {
    Value margin;
    ss->eval = staticEvaluation(th, pos, margin);
    ss->evalMargin = margin;
    th.searcher->tt.store(key, ValueNone, BOUND_NONE, DepthNone, NoMove, ss->eval, ss->evalMargin);
  }
  th.history.updateGain(pos, (ss - 1)->currentMove, (ss - 1)->eval, ss->eval);
}

void storeAndLearn(ThreadSlot& th, const Position& pos, PlyState* ss, Key key, Value bestValue,
                   Value oldAlpha, Value beta, Depth depth, Move bestMove,
                   const TriedMoves& tried) {
  const Bound bound = bestValue <= oldAlpha ? BOUND_UPPER
                      : bestValue >= beta   ? BOUND_LOWER
                                            : BOUND_EXACT;
  th.searcher->tt.store(key, toStoredValue(bestValue, ss->ply), bound,
                        ss->threatFlag ? DepthNone : depth,
           bestMove, ss->eval, ss->evalMargin);
  if (bestValue >= ValueMateInMaxPly) ss->mateKiller = bestMove;
  // The correction learns only from results that say something about the
  // static value: not from a search without one move, nor a won or lost
  // position, nor a capture's gain, nor a bound on the side of the static
  // value that the bound allows.
  if (ss->eval != ValueNone && !ss->excludedMove && std::abs(bestValue) < ValueKnownWin &&
      (bestMove == NoMove || isQuiet(pos, bestMove)) &&
      !(bound == BOUND_LOWER && bestValue <= ss->eval) &&
      !(bound == BOUND_UPPER && bestValue >= ss->eval))
    th.correction.update(pos.sideToMove(), pos.pawnKey(), depth, bestValue, ss->eval);
  if (bestValue >= beta && isRealMove(bestMove))
    learnFromCutoff(th, pos, ss, bestMove, depth, tried);
}

template <NodeKind Kind>
Value searchOrQuiesce(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta,
                      Depth depth) {
  return depth < OnePly ? quiescence<Kind>(th, pos, ss, alpha, beta, DepthZero)
                        : searchNode<Kind>(th, pos, ss, alpha, beta, depth);
}

namespace {

// The probes of the node search before its move loop. Each returns the
// node's value when it settles the node, and nothing when the node goes on.

// The window holds the draw score, this null-window node tests exactly it
// (beta 0) and the side to move, ahead in pieces but not in a middlegame of
// queen and rook, must only hold the draw: passing the move proves nothing
// about that, so no null move is tried, and the lone-holding-move test
// looks for a second way to hold.
bool holdsDrawWhileAhead(const ThreadSlot& th, const Position& pos, const PlyState* ss,
                         Value beta) {
  const Color us = pos.sideToMove();
  const Value ours = pos.nonPawnMaterial(us), theirs = pos.nonPawnMaterial(us ^ 1);
  return th.drawInWindow && beta == 0 && ss->eval >= 0 &&
         theirs < ours && !(pos.pieceCount(us, Queen) != 0 && ours >= QueenAndRookMaterial);
}

// Step 11. The persistent-score probe. A root score that has stayed large
// says one side is lost; at a deep node far below alpha where that side looks
// to be building a fortress, the node is searched again against a target
// below its estimate. A value at or below the target settles the node; a
// quiet best move means the fortress holds, worth the persistent score.
template <NodeKind Kind>
std::optional<Value> probePersistentScore(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha,
                                          Value beta, Depth depth, Value estimate,
                                          Value persistent, Move excludedMove) {
  constexpr bool PvNode = Kind == PV;
  if (persistent == 0) return std::nullopt;
  const Color us = pos.sideToMove();
  const Depth fullDepth = depth + (ss - 1)->reduction;
  if (!(fullDepth >= PersistentProbeDepth && estimate + PersistentProbeGap < alpha &&
        alpha < -std::abs(persistent) && !excludedMove && estimate > -ValueKnownWin &&
        fortressTest(pos, us)))
    return std::nullopt;
  const Value t = persistentProbeTarget(estimate, fullDepth, pos.pieceCount(us, Pawn) != 0, depth);
  const Value v = PvNode ? searchOrQuiesce<PV>(th, pos, ss, t, beta, fullDepth)
                         : searchOrQuiesce<NonPV>(th, pos, ss, t, t + 1, fullDepth);
  if (v <= t) return v;
  if (isQuiet(pos, ss->currentMove)) return v > -std::abs(persistent) ? v : -std::abs(persistent);
  return std::nullopt;
}

// A null-move cutoff is verified from NullVerifyDepth on, against zugzwang:
// first by the node itself searched without a null move, to the null move's
// depth, against a bound raised towards a much larger static value; then,
// when a pawn move or a thin opponent makes zugzwang likely, without the
// best move (without every pawn move, when it was one) at a lower depth. A
// cutoff that survives both returns the null value. When only the pawn
// moves held, the node is marked as threatened, and a reduced parent gets a
// fail low to search it again at full depth.
std::optional<Value> verifyNullCutoff(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha,
                                      Value beta, Depth depth, Depth R, Value nullValue) {
  if (nullValue >= ValueMateInMaxPly) nullValue = beta;  // a mate after passing proves none here
  if (depth < NullVerifyDepth) return nullValue;

  Value vbeta = beta;
  if (ss->eval - verifyMargin(beta) > beta && pos.state()->pliesFromNull >= ss->ply - 1)
    vbeta = std::min(beta + verifyBoundRise(depth), ss->eval - VerifyEvalGap);
  ss->skipNullMove = true;
  Value v = searchOrQuiesce<NonPV>(th, pos, ss, vbeta - 1, vbeta, depth - R);
  ss->skipNullMove = false;
  if (v < vbeta) return std::nullopt;

  const Move b = ss->currentMove;
  const Value theirMaterial = pos.nonPawnMaterial(pos.sideToMove() ^ 1);
  if (isRealMove(b) && (isPawnMove(pos, b) || theirMaterial < QueenAndRookMaterial)) {
    ss->skipNullMove = true;
    const Move exclusion = isPawnMove(pos, b) ? pieceTypeExclusion(Pawn) : b;
    ss->excludedMove = exclusion;
    vbeta -= secondVerifyBoundDrop(depth);
    v = searchOrQuiesce<NonPV>(th, pos, ss, vbeta - 1, vbeta, secondVerifyDepth(depth));
    ss->skipNullMove = false;
    if (v < vbeta && exclusion == pieceTypeExclusion(Pawn)) {
      ss->threatFlag = true;
      ss->excludedMove = NoMove;
      if ((ss - 1)->reduction != 0) return alpha;
    }
    ss->excludedMove = NoMove;
  }
  if (v >= vbeta) return nullValue;
  return std::nullopt;
}

// ProbCut, after a failed null move near the horizon: a capture that beats
// beta by a margin at a reduced depth is taken as the node's cutoff.
std::optional<Value> probCut(ThreadSlot& th, Position& pos, PlyState* ss, Value beta, Depth depth,
                             Move ttMove) {
  TranspositionTable& tt = th.searcher->tt;
  const Value pbeta =
      std::max(beta + ProbCutMargin, std::min(ss->eval + ProbCutEvalMargin, ValueKnownWin));
  const Move captureFirst = ttMove != NoMove && pos.isCaptureOrPromotion(ttMove) ? ttMove : NoMove;
  MoveSelector captures(pos, th.history, captureFirst, DepthQsNoChecks);
  CheckContext ci(pos);
  Move x;
  while ((x = captures.selectNext()) != NoMove) {
    tt.prefetch(pos.keyAfter(x));
    recordMove(ss, pos, x);
    PositionState cst;
    makeMove(th, pos, x, cst, ci, pos.givesCheck(x, ci));
    Value v = -searchOrQuiesce<NonPV>(th, pos, ss + 1, -pbeta, -pbeta + 1,
                                      depth - ProbCutReduction);
    unmakeMove(th, pos, x);
    if (v >= pbeta) return v;
  }
  return std::nullopt;
}

// The threat a failed null move names: a mate threat while well ahead in
// material, or near the horizon a threat connected with the opponent's last
// move, marks the node; the parent's reduction was then unsafe, so a reduced
// parent gets a fail low at once and searches the move again at full depth.
std::optional<Value> testNullMoveThreat(const Position& pos, PlyState* ss, Value alpha, Depth depth,
                                        Value nullValue, Move threatMove) {
  const Color us = pos.sideToMove();
  if (nullValue <= ValueMatedInMaxPly &&
      pos.nonPawnMaterial(us) - pos.nonPawnMaterial(us ^ 1) >= PieceValueMg[Knight]) {
    ss->threatFlag = true;
    if ((ss - 1)->reduction != 0) return alpha;
  }
  if (depth < ConnectedThreatDepth && (ss - 1)->reduction != 0 && threatMove != NoMove &&
      movesConnected(pos, (ss - 1)->currentMove, threatMove)) {
    ss->threatFlag = true;
    return alpha;
  }
  return std::nullopt;
}

// Step 12. The null move (NonPV, with a refined value at or above beta):
// passing the move and still failing high proves a cutoff cheaply, except in
// zugzwang, which the verifications look for. A null move that fails names
// the opponent's threat (threatMove), tries ProbCut and tests the threat.
std::optional<Value> nullMoveProbe(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha,
                                   Value beta, Depth depth, Value refined, Move ttMove,
                                   Move& threatMove) {
  if (holdsDrawWhileAhead(th, pos, ss, beta)) return std::nullopt;
  if (std::abs(beta) >= ValueMateInMaxPly || !pos.nonPawnMaterial(pos.sideToMove()))
    return std::nullopt;

  recordMove(ss, pos, NullMove);
  const Depth R = nullMoveReduction(depth, refined - PieceValueMg[Pawn] > beta);
  PositionState st;
  makeNullMove(th, pos, st);
  th.searcher->tt.prefetch(pos.key());
  (ss + 1)->skipNullMove = true;
  const Value nullValue = -searchOrQuiesce<NonPV>(th, pos, ss + 1, -beta, -alpha, depth - R);
  (ss + 1)->skipNullMove = false;
  unmakeNullMove(th, pos);

  if (nullValue >= beta) return verifyNullCutoff(th, pos, ss, alpha, beta, depth, R, nullValue);

  threatMove = (ss + 1)->currentMove;
  if (depth < ProbCutMaxDepth)
    if (const std::optional<Value> v = probCut(th, pos, ss, beta, depth, ttMove)) return v;
  return testNullMoveThreat(pos, ss, alpha, depth, nullValue, threatMove);
}

// Step 14. The stable-score probe: a deep node whose window holds the root's
// long-stable score (negated) while its estimate stands far above beta
// decides at once by a half-depth search (tuning.h). A value between the
// probe's bound and the stable score comes back as the mark just beyond it.
template <NodeKind Kind>
std::optional<Value> probeStableScore(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha,
                                      Value beta, Depth depth, Value estimate, Value stable,
                                      Move excludedMove) {
  constexpr bool PvNode = Kind == PV;
  if (!(depth >= StableProbeDepth && estimate - StableProbeGap > beta && alpha < -stable &&
        -stable <= beta && beta <= alpha + StableProbeWindow && !excludedMove))
    return std::nullopt;
  const Value d = stableProbeBound(estimate, depth);
  ss->skipNullMove = true;
  Value v = searchOrQuiesce<NonPV>(th, pos, ss, d - 1, d, stableProbeSearchDepth(depth));
  ss->skipNullMove = false;
  if (!PvNode) return (v < d && v > -stable) ? -stable - 1 : v;
  if (v < d) {
    ss->skipNullMove = true;
    v = searchOrQuiesce<NonPV>(th, pos, ss, -stable, -stable + 1, depth);
    ss->skipNullMove = false;
    if (v < d && v > -stable) return -stable - 1;
  }
  if (beta - alpha < StableProbeWindow) return v;
  return std::nullopt;
}

// The moves of the lone-holding-move test that cannot be a second way to
// hold the draw: a move to the holding move's square, back to the square
// our last move left, or a check that returns along its own path; a quiet
// pawn move (out of check); a move of the piece our last move moved, along
// the same line; the holding piece again after the opponent's king walked
// next to our king's square of four plies ago; a king to the edge after an
// opponent's move that was no king move; and a piece attacked by the
// opponent's last mover while worth much more than it, whose move is forced.
bool cannotHoldInstead(const Position& pos, Move x, bool check, Move holding, Move p1, Move p2,
                       const PositionState* fourBack) {
  const Square from = moveFrom(x), to = moveTo(x);
  const PieceType moverType = typeOf(pos.pieceOn(from));
  if (to == moveTo(holding)) return true;
  if (isRealMove(p2) && to == moveFrom(p2)) return true;
  if (check && returnsOnOwnPath(pos, x)) return true;
  if (moverType == Pawn && !pos.isCaptureOrPromotion(x) && !pos.inCheck()) return true;
  if (from == moveTo(p2) && isRealMove(p2) && moverType >= Pawn && moverType <= Rook && !check &&
      aligned(from, to, moveFrom(p2)))
    return true;
  if (from == moveFrom(holding) && moverType != King && madeByKing(pos, p1) && fourBack &&
      distance(moveTo(p1), fourBack->lastMoverKingSquare) < 2)
    return true;
  if (moverType == King && isRealMove(p1) && !madeByKing(pos, p1) && (SquareMask[to] & BoardEdge))
    return true;
  if (isRealMove(p1)) {
    const Piece last = pos.pieceOn(moveTo(p1));
    const PieceType lastType = typeOf(last);
    if (last != NoPiece && lastType >= Pawn && lastType <= Rook &&
        PieceValueMg[lastType] + LoneHoldingAttackerGap < PieceValueMg[moverType] &&
        (pos.attacksFrom(last, moveTo(p1), pos.pieces()) & SquareMask[from]))
      return true;
  }
  return false;
}

// Step 15. The lone-holding-move test (NonPV, with an entry whose move held
// the draw): when only that move seems to hold the draw the side ahead in
// material defends, the node is marked (threatFlag) so that it is searched
// with care, and a reduced parent gets a fail low to search it again at
// full depth. A second move that holds at a reduced depth settles the node.
std::optional<Value> loneHoldingMoveTest(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha,
                                         Value beta, Depth depth, const TranspositionEntry& e) {
  if (!(depth >= LoneHoldingDepth && !ss->skipNullMove && !ss->threatFlag && e.move != NoMove &&
        e.value >= 0 && (e.bound & BOUND_LOWER) &&
        holdsDrawWhileAhead(th, pos, ss, beta)))
    return std::nullopt;
  TranspositionTable& tt = th.searcher->tt;
  const Move holding = e.move;
  const Move p1 = (ss - 1)->currentMove, p2 = (ss - 2)->currentMove;
  Depth rd = loneHoldingDepth(depth);
  if (isPawnMove(pos, holding) && pos.seeSign(holding) < 0) rd = depth - OnePly;
  MoveSelector picker(pos, th.history, NoMove, ss->mateKiller, ss->killers,
                      continuationAt(th, ss, 0), continuationAt(th, ss, 1));
  CheckContext ci(pos);
  // Our king's square of four plies ago, when that position is the root or
  // below it.
  const PositionState* fourBack = ss->ply >= 5 ? stateBack(pos, 4) : nullptr;
  Move x;
  while ((x = picker.selectNext()) != NoMove) {
    const bool check = pos.givesCheck(x, ci);
    if (cannotHoldInstead(pos, x, check, holding, p1, p2, fourBack)) continue;

    tt.prefetch(pos.keyAfter(x));
    const bool losing = pos.seeSign(x) < 0;
    recordMove(ss, pos, x);
    PositionState st;
    makeMove(th, pos, x, st, ci, check);
    if (losing && -quiescence<PV>(th, pos, ss + 1, 0, 1, DepthZero) < 0) {
      unmakeMove(th, pos, x);
      continue;
    }
    Value v = -searchOrQuiesce<NonPV>(th, pos, ss + 1, 0, 1, rd);
    unmakeMove(th, pos, x);
    if (v >= 0) return v;
  }
  ss->threatFlag = true;
  if ((ss - 1)->reduction != 0) return alpha;
  return std::nullopt;
}

}  // namespace

template <NodeKind Kind>
Value searchNode(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta,
                 Depth depth) {
  constexpr bool PvNode = Kind == PV;
  SearchState& search = th.searcher->search;
  TranspositionTable& tt = th.searcher->tt;
  const Color us = pos.sideToMove();

  // Step 1. Node setup
  assert(alpha < beta && (PvNode || alpha == beta - 1));
  assert(depth >= OnePly);
  clearChildRecords(ss);
  // The stack has room for the children's records of every ply searched.
  assert(ss->ply >= 1 && ss->ply <= MaxPly + 1);
  Value bestValue = -ValueInfinite;
  Move bestMove = NoMove;
  int moveCount = 0;
  Move threatMove = NoMove;
  const Value oldAlpha = alpha;
  const bool inCheck = pos.inCheck();
  const int ply = ss->ply;
  const Move p2 = (ss - 2)->currentMove;
  noteNodePly(th, ply);

  // Step 2. The clock, main worker only
  if (th.id == 0) countNodeTowardsPoll(search);

  // Step 3. Early exits
  if (isStopRequested(search) || isDraw(pos) || ply > MaxPly) return ValueDraw;

  // Step 4. Mate-distance pruning
  if (matedIn(ply) > alpha) alpha = matedIn(ply);
  if (mateIn(ply + 1) < beta) beta = mateIn(ply + 1);
  if (alpha >= beta) return alpha;

  // Step 5. Transposition lookup
  const Move excludedMove = ss->excludedMove;
  const Key key = excludedMove ? pos.key() ^ Key(excludedMove) ^ ZobExclusion : pos.key();
  TranspositionEntry e;
  Move ttMove;
  bool found = probeEntry(tt, pos, key, inCheck, e, ttMove);

  // Step 6. Transposition cutoff
  if (found && e.value != ValueNone &&
      (PvNode ? (e.depth >= depth && e.bound == BOUND_EXACT && alpha < e.value && e.value < beta)
              : entryCutsOff(e, depth, beta, ply))) {
    tt.store(key, e.value, e.bound, e.depth, e.move, e.staticEval, e.staticEvalMargin);
    ss->currentMove = ttMove;
    if (e.value >= ValueMateInMaxPly) ss->mateKiller = ttMove;
    if (e.value >= beta && isQuiet(pos, ttMove) && ttMove != ss->killers[0]) {
      ss->killers[1] = ss->killers[0];
      ss->killers[0] = ttMove;
    }
    return fromStoredValue(e.value, ply);
  }

  // Step 7. Static evaluation, refined at NonPV nodes by the entry's bound
  evaluateNode(th, pos, ss, key, inCheck, found ? &e : nullptr);
  const Value refined = inCheck            ? ValueNone
                        : found && !PvNode ? refinedValue(e, ss->eval, ply)
                                           : ss->eval;

  // Step 8. Razoring (NonPV). Near the horizon a node far below beta is
  // settled by the quiescence search, unless a pawn is about to promote.
  if (!PvNode && depth < RazorDepth && !inCheck && refined + razorMargin(depth) < beta &&
      ttMove == NoMove && !excludedMove && std::abs(beta) < ValueMateInMaxPly &&
      !pos.pawnOnSeventh(us)) {
    Value rbeta = beta - razorMargin(depth);
    Value v = quiescence<NonPV>(th, pos, ss, rbeta - 1, rbeta, DepthZero);
    if (v < rbeta) return v;
  }

  // Step 9. Static null-move pruning (NonPV): so far above beta that the
  // futility margin of the plies left cannot bring it down.
  if (!PvNode && !ss->skipNullMove && depth < StaticNullDepth && !inCheck &&
      refined - futilityMargin(depth, 0) >= beta && std::abs(beta) < ValueMateInMaxPly &&
      pos.nonPawnMaterial(us))
    return refined - futilityMargin(depth, 0);

  // Step 10. Score estimate for the probes below: the lower of this node's
  // static value and the parent's seen from here; in check the parent's, or
  // the lowest value of all after a capture.
  Value estimate;
  if (inCheck)
    estimate = pos.capturedType() != NoPieceType ? -ValueNone : -(ss - 1)->eval;
  else {
    estimate = ss->eval;
    if ((ss - 1)->eval != ValueNone && -(ss - 1)->eval < estimate) estimate = -(ss - 1)->eval;
  }

  // Step 11. Persistent-score probe
  const Value persistent = th.persistentScore;
  if (const std::optional<Value> v = probePersistentScore<Kind>(
          th, pos, ss, alpha, beta, depth, estimate, persistent, excludedMove))
    return *v;

  // Step 12. Null move with its verifications, ProbCut and threat tests (NonPV)
  if (!PvNode && !ss->skipNullMove && depth > NullMoveMinDepth && !inCheck && refined >= beta)
    if (const std::optional<Value> v =
            nullMoveProbe(th, pos, ss, alpha, beta, depth, refined, ttMove, threatMove))
      return *v;

  // Step 13. Internal iterative deepening: a node without a move to try
  // first finds one with a shallower search; the result is not stored.
  if (ttMove == NoMove) {
    bool run = PvNode ? depth >= IidPvDepth
                      : depth >= IidNonPvDepth && (beta == 0 || ss->threatFlag ||
                                                   (!inCheck && ss->eval + IidEvalMargin >= beta));
    if (run) {
      Depth iidDepth = PvNode ? depth - IidPvReduction : iidNonPvDepth(depth);
      ss->skipNullMove = true;
      Value v = PvNode ? searchOrQuiesce<PV>(th, pos, ss, alpha, beta, iidDepth)
                       : searchOrQuiesce<NonPV>(th, pos, ss, alpha, beta, iidDepth);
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
  const Value stable = th.stableScore;
  if (const std::optional<Value> v = probeStableScore<Kind>(th, pos, ss, alpha, beta, depth,
                                                            estimate, stable, excludedMove))
    return *v;

  // Step 15. Lone-holding-move test (NonPV)
  if (!PvNode && found)
    if (const std::optional<Value> v = loneHoldingMoveTest(th, pos, ss, alpha, beta, depth, e))
      return *v;

  // Step 16. Move-loop preparation
  MoveSelector picker(pos, th.history, ttMove, ss->mateKiller, ss->killers,
                      continuationAt(th, ss, 0), continuationAt(th, ss, 1));
  CheckContext ci(pos);
  const bool singularNode = depth >= (PvNode ? SingularDepthPv : SingularDepthNonPv) && found &&
                            e.move != NoMove && !excludedMove && (e.bound & BOUND_LOWER) &&
                            (e.depth >= depth - SingularEntryLag || ss->threatFlag);
  TriedMoves tried;
  Move childPv[PvNode ? MaxPly + 2 : 1];
  MoveLoopFrame frame(th, pos, ss, ci, depth, beta, persistent);
  if (!inCheck && std::abs(refined) < ValueKnownWin)
    frame.futilityBase = refined + ss->evalMargin;  // the entry's bound may say more than eval
  frame.threatMove = threatMove;
  frame.singular = singularNode ? &e : nullptr;
  frame.childPv = PvNode ? childPv : nullptr;

  // Step 17. Move loop
  Move x;
  // A stopped search leaves at once: its remaining moves would each be made
  // and counted only for their searches to return unused.
  while (beta > -ValueInfinite && bestValue < beta && !isStopRequested(search) &&
         (x = picker.selectNext()) != NoMove) {
    // Step 17.1. The child's entry, as early as possible: the child probes it first
    tt.prefetch(pos.keyAfter(x));

    // Step 17.2. An exclusion search leaves out the excluded move or piece
    // type, a piece going back to the square our last move left, and checks
    if (excludedMove) {
      const PieceType moverType = typeOf(pos.pieceOn(moveFrom(x)));
      if (x == excludedMove || excludedMove == pieceTypeExclusion(moverType) ||
          (moverType != King && isRealMove(p2) && moveFrom(p2) == moveTo(x)))
        continue;
    }
    const bool givesCheck = pos.givesCheck(x, ci);
    if (excludedMove && givesCheck) continue;

    // Step 17.3-13. Extend, prune, make and search it
    ++moveCount;
    const bool isFirstMove = PvNode && moveCount == 1;
    const MoveOutcome r =
        searchMove<Kind>(frame, x, givesCheck, isFirstMove, moveCount, alpha, bestValue);
    if (!r.searched) {
      if (r.value > bestValue) bestValue = r.value;
      continue;
    }
    tried.add(x, r.captureOrPromotion);
    const Value v = r.value;

    // Step 17.14. Results
    if (v > bestValue) {
      if (!PvNode) {
        bestValue = v;
        if (v > alpha) bestMove = x;
      } else {
        if (countsAsScore(v, stable, isFirstMove)) bestValue = v;
        if (v > alpha) {
          if (v < beta) alpha = v;
          if (ss->pv) copyLine(ss->pv, x, (ss + 1)->pv);
          bestMove = x;
        }
      }
    }
  }

  // Step 18-19. Best move; no move searched
  ss->currentMove = bestMove;
  if (moveCount == 0) return excludedMove ? oldAlpha : inCheck ? matedIn(ply) : ValueDraw;

  // Step 20. An interrupted search stores nothing
  if (isStopRequested(search)) return bestValue;

  // Step 21. Store and learn
  storeAndLearn(th, pos, ss, key, bestValue, oldAlpha, beta, depth, bestMove, tried);
  return bestValue;
}

template Value searchNode<NonPV>(ThreadSlot&, Position&, PlyState*, Value, Value, Depth);
template Value searchNode<PV>(ThreadSlot&, Position&, PlyState*, Value, Value, Depth);
template Value searchOrQuiesce<NonPV>(ThreadSlot&, Position&, PlyState*, Value, Value, Depth);
template Value searchOrQuiesce<PV>(ThreadSlot&, Position&, PlyState*, Value, Value, Depth);
