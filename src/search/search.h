// The recursive alpha-beta search of every node below the root.
#pragma once

#include "board/check.h"
#include "board/position.h"
#include "movegen/validity.h"
#include "search/node_count.h"
#include "search/plystate.h"
#include "search/tables.h"
#include "search/tt.h"

// Preconditions: alpha < beta, beta == alpha + 1 for NonPV, depth >= OnePly;
// the move that led here is in (ss - 1)->currentMove and a PV node's ss->pv
// points to a buffer. On return ss->currentMove holds the best move.
template <NodeKind Kind>
Value searchNode(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth);

// searchNode, or the quiescence search at DepthZero when depth < OnePly.
template <NodeKind Kind>
Value searchOrQuiesce(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta,
                      Depth depth);

// Node setup: clears what the children and grandchildren of ss will read.
inline void clearChildRecords(PlyState* ss) {
  ss->ply = (ss - 1)->ply + 1;
  ss->currentMove = NoMove;
  (ss + 1)->excludedMove = NoMove;
  (ss + 1)->skipNullMove = false;
  (ss + 1)->threatFlag = false;
  (ss + 1)->reduction = 0;
  (ss + 2)->mateKiller = NoMove;
  (ss + 2)->killers[0] = (ss + 2)->killers[1] = NoMove;
}

// An entry is usable only when its cached evaluation fits the check status:
// both halves none in check, neither none out of check.
inline bool evalMatchesCheck(const TranspositionEntry& e, bool inCheck) {
  return inCheck ? e.staticEval == ValueNone && e.staticEvalMargin == ValueNone
                 : e.staticEval != ValueNone && e.staticEvalMargin != ValueNone;
}

// Probes the table and copies the entry. A move that is not pseudo-legal
// here (a key collision or a half-written entry) discards the whole entry;
// an entry whose cached evaluation does not fit the check status is dropped
// but its move is kept.
inline bool probeEntry(const Position& pos, Key key, bool inCheck, TranspositionEntry& e,
                       Move& ttMove) {
  ttMove = NoMove;
  bool found = TT.probe(key, e);
  if (found && e.move != NoMove) {
    if (isPseudoLegal(pos, e.move))
      ttMove = e.move;
    else
      found = false;
  }
  return found && evalMatchesCheck(e, inCheck);
}

inline bool madeByKing(const Position& pos, Move m) {
  return isRealMove(m) &&
         (moveKind(m) == MoveCastling || typeOf(pos.pieceOn(moveTo(m))) == King);
}
inline bool isPawnMove(const Position& pos, Move m) {
  return typeOf(pos.pieceOn(moveFrom(m))) == Pawn;
}

constexpr Value QueenAndRookMaterial = 3791;  // a queen, a rook and a little more

// The extensions every move loop applies after moveExtension: a king walking
// into squares it has not reached before in the endgame (first says whether
// it gets the larger PV amount), and a safe check while defending an ending
// that looks lost when iterative deepening keeps seeing a large score.
inline void extendKingWalkAndCheck(const Position& pos, const PlyState* ss, Move x, Value beta,
                                   Depth depth, bool givesCheck, Value persistent, bool first,
                                   bool& dangerous, Depth& ext) {
  const Color us = pos.sideToMove(), them = us ^ 1;
  const Value ours = pos.nonPawnMaterial(us), theirs = pos.nonPawnMaterial(them);
  const Move p1 = (ss - 1)->currentMove;
  if (typeOf(pos.pieceOn(moveFrom(x))) == King && ss->eval < beta &&
      ours < PieceValueMg[Queen] && theirs < QueenAndRookMaterial &&
      (p1 == NullMove || !madeByKing(pos, p1)) && kingEntersNewZone(pos, us, x)) {
    dangerous = true;
    ext = first ? 2 : 1;
  }
  if (persistent != 0 && depth + (ss - 1)->reduction >= 40 && ext < 2 && givesCheck &&
      ours <= 1672 && theirs - ours >= PieceValueMg[Knight] && pos.seeSign(x) >= 0)
    ext = 2;
}

// Late-move reduction, as every move loop applies it: a reducible move at
// depth 6 and more is first searched to a reduced depth with a null window.
// Sets v to that result and returns whether the move still needs its
// full-depth null-window search: after a reduced search that beat alpha,
// and for every move that was not reduced except the PV move.
inline bool searchReducedFirst(ThreadSlot& th, Position& pos, PlyState* ss, NodeKind kind,
                               Value alpha, Depth depth, Depth newDepth, int moveCount,
                               bool reducible, bool pvMove, Value& v) {
  bool fullSearch;
  if (depth >= 6 && !pvMove && reducible) {
    const Depth R = reductionFor(kind, depth, moveCount);
    ss->reduction = R;
    v = -searchNode<NonPV>(th, pos, ss + 1, -(alpha + 1), -alpha,
                           newDepth - R > OnePly ? newDepth - R : OnePly);
    fullSearch = v > alpha && R != 0;
  } else
    fullSearch = !pvMove;
  ss->reduction = 0;
  return fullSearch;
}

// Makes a move of the search: counts it as a node of the thread and starts
// loading what the child node will read first, its transposition entry and
// its evaluation entries.
inline void makeMove(ThreadSlot& th, Position& pos, Move m, PositionState& st,
                     const CheckContext& ci, bool givesCheck) {
  countNode(th);
  pos.doMove(m, st, ci, givesCheck);
  TT.prefetch(pos.key());
  th.evalTables.prefetch(pos.pawnKey(), pos.materialKey());
}

// Helpers shared with the root search.

// Shifts a quiet cutoff move into the killers, rewards it and penalises the
// first penalizedCount quiet moves searched before it.
void learnFromCutoff(const Position& pos, PlyState* ss, Move bestMove, Depth depth,
                     const Move* quiets, int penalizedCount);
void copyLine(Move* dest, Move first, const Move* childLine);
