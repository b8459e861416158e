// The recursive alpha-beta search of every node below the root, and the
// steps of a node that the root search shares.
#pragma once

#include "board/check.h"
#include "board/position.h"
#include "movegen/validity.h"
#include "search/node_count.h"
#include "search/plystate.h"
#include "search/searcher.h"
#include "search/node_rules.h"
#include "search/tt.h"
#include "search/tuning.h"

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

// Probes the table and copies the entry. A move that is not legal
// here (a key collision or a half-written entry) discards the whole entry;
// an entry whose cached evaluation does not fit the check status is dropped
// but its move is kept.
inline bool probeEntry(const TranspositionTable& tt, const Position& pos, Key key, bool inCheck,
                       TranspositionEntry& e, Move& ttMove) {
  ttMove = NoMove;
  bool found = tt.probe(key, e);
  if (found && e.move != NoMove) {
    if (isLegalMove(pos, e.move))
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

// Makes a move of the search and counts it as a node of the thread, then
// starts loading the child's evaluation entries from the keys the move made;
// its transposition entry the move loop has asked for already, as soon as it
// had the move. With the net, its accumulators record the move (and compute
// nothing yet); the hand-written evaluation leaves them alone. unmakeMove
// takes the move back from both.
inline void makeMove(ThreadSlot& th, Position& pos, Move m, PositionState& st,
                     const CheckContext& ci, bool givesCheck) {
  countNode(th);
  if (th.useNet) th.net.push(pos, m);
  pos.doMove(m, st, ci, givesCheck);
  th.evalTables.prefetch(pos.pawnKey(), pos.materialKey());
}
inline void unmakeMove(ThreadSlot& th, Position& pos, Move m) {
  pos.undoMove(m);
  if (th.useNet) th.net.pop();
}
inline void makeNullMove(ThreadSlot& th, Position& pos, PositionState& st) {
  if (th.useNet) th.net.pushNull();
  pos.doNullMove(st);
}
inline void unmakeNullMove(ThreadSlot& th, Position& pos) {
  pos.undoNullMove();
  if (th.useNet) th.net.pop();
}

// The static evaluation of every node: the learned one with "Use NNUE",
// else the hand-written one.
Value staticEvaluation(ThreadSlot& th, const Position& pos, Value& margin);

// Helpers shared with the root search.

// Step 7 of every node: the static evaluation of the node, taken from its
// entry e when there is one, else computed and stored at once (as an entry
// with no value) for the transpositions that reach the node again; none in
// check. Then the gain of the move that led here is learnt.
void evaluateNode(ThreadSlot& th, const Position& pos, PlyState* ss, Key key, bool inCheck,
                  const TranspositionEntry* e);
// The moves a node searched, quiet ones and captures or promotions apart,
// for the histories to learn from.
struct TriedMoves {
  Move quiets[MaxMoves];
  Move captures[MaxMoves];
  int quietCount = 0;
  int captureCount = 0;

  void add(Move m, bool captureOrPromotion) {
    if (captureOrPromotion)
      captures[captureCount++] = m;
    else
      quiets[quietCount++] = m;
  }
};

// Step 21: the node's result goes into the table (without depth when the
// node found a threat) and a mate value makes bestMove the mate killer. A
// cutoff move earns history: a quiet one becomes a killer and gains main
// and continuation history, which the other tried quiet moves lose; a
// capture gains capture history. The other tried captures lose capture
// history at every cutoff.
void storeAndLearn(ThreadSlot& th, const Position& pos, PlyState* ss, Key key, Value bestValue,
                   Value oldAlpha, Value beta, Depth depth, Move bestMove, const TriedMoves& tried);

// The move this ply is about to make (NullMove for a null move), recorded
// for the plies below: their continuation histories look back at it.
inline void recordMove(PlyState* ss, const Position& pos, Move m) {
  ss->currentMove = m;
  ss->movedPiece = isRealMove(m) ? pos.pieceOn(moveFrom(m)) : NoPiece;
  ss->movedTo = moveTo(m);
}

// The continuation slice of the move `back` + 1 plies before the node at ss.
inline const PieceToHistory& continuationAt(const ThreadSlot& th, const PlyState* ss, int back) {
  const PlyState* s = ss - 1 - back;
  return th.history.continuation(back, s->movedPiece, s->movedTo);
}

// dest = first, then the child's line (none when null), then NoMove.
void copyLine(Move* dest, Move first, const Move* childLine);
