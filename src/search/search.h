// The recursive alpha-beta search of every node below the root.
#pragma once

#include "board/position.h"
#include "search/plystate.h"
#include "search/tables.h"

// Preconditions: alpha < beta, beta == alpha + 1 for NonPV, depth >= OnePly;
// the move that led here is in (ss - 1)->currentMove and a PV node's ss->pv
// points to a buffer. On return ss->currentMove holds the best move.
template <NodeKind Kind>
Value searchNode(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth);

// searchNode, or the quiescence search at DepthZero when depth < OnePly.
template <NodeKind Kind>
Value searchOrQuiesce(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth);

// Helpers shared with the root search.
inline bool madeByKing(const Position& pos, Move m) {
  return isRealMove(m) &&
         (moveKind(m) == MoveCastling || typeOf(pos.pieceOn(moveTo(m))) == King);
}
inline bool isPawnMove(const Position& pos, Move m) {
  return typeOf(pos.pieceOn(moveFrom(m))) == Pawn;
}
// Shifts a quiet cutoff move into the killers, rewards it and penalises the
// first penalizedCount quiet moves searched before it.
void learnFromCutoff(const Position& pos, PlyState* ss, Move bestMove, Depth depth,
                     const Move* quiets, int penalizedCount);
void copyLine(Move* dest, Move first, const Move* childLine);
