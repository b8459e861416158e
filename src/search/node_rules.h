// The rules the node search consults: the tables that steer reductions and
// pruning, the transposition entry's cutoff and refined value, the move
// extensions, and the small position and move tests. All pure, except
// initSearchTables.
#pragma once

#include "board/position.h"
#include "search/tt.h"
#include "search/tuning.h"

enum NodeKind { NonPV = 0, PV = 1 };

extern int8_t ReductionTable[2][64][64];
extern int32_t FutilityMarginTable[16][64];
extern int32_t FutilityMoveCountTable[32];
static_assert(FutilityMaxDepth <= 16 && MoveCountMaxDepth <= 32, "the tables end there");

void initSearchTables();

inline Depth reductionFor(NodeKind kind, Depth depth, int moveNumber) {
  return ReductionTable[kind][depth / 2 < 63 ? depth / 2 : 63][moveNumber < 63 ? moveNumber : 63];
}
// The table's reduction of a late quiet move, changed by its combined
// history and by whether the node improves on two plies before; a move the
// table leaves at full depth stays there.
inline Depth lateMoveReduction(Depth tableReduction, int history, bool improving) {
  if (tableReduction == 0) return 0;
  Depth change = Depth(history * OnePly / LmrHistoryPerPly);
  if (change > LmrHistoryMaxChange) change = LmrHistoryMaxChange;
  if (change < -LmrHistoryMaxChange) change = -LmrHistoryMaxChange;
  const Depth r = tableReduction - change + (improving ? 0 : LmrNotImproving);
  return r > 0 ? r : 0;
}
inline Value futilityMargin(Depth depth, int moveNumber) {
  if (depth >= FutilityMaxDepth) return 2 * ValueInfinite;
  return FutilityMarginTable[depth > 1 ? depth : 1][moveNumber < 63 ? moveNumber : 63];
}
inline int futilityMoveCount(Depth depth) {
  return depth >= MoveCountMaxDepth ? MaxMoves : FutilityMoveCountTable[depth > 0 ? depth : 0];
}

// Mate values are stored relative to the node, not the root.
inline Value toStoredValue(Value v, int ply) {
  return v >= ValueMateInMaxPly ? v + ply : v <= ValueMatedInMaxPly ? v - ply : v;
}
inline Value fromStoredValue(Value v, int ply) {
  if (v == ValueNone) return ValueNone;
  return v >= ValueMateInMaxPly ? v - ply : v <= ValueMatedInMaxPly ? v + ply : v;
}

bool entryCutsOff(const TranspositionEntry& e, Depth depth, Value beta, int ply);
Value refinedValue(const TranspositionEntry& e, Value eval, int ply);

// Extension of a move (before it is made), at most OnePly; sets `dangerous`
// for moves that must not be pruned or reduced.
Depth moveExtension(const Position& pos, NodeKind kind, Move m, bool captureOrPromotion,
                    bool givesCheck, bool& dangerous);
bool kingEntersNewZone(const Position& pos, Color c, Move m);
bool fortressTest(const Position& pos, Color c);
bool returnsOnOwnPath(const Position& pos, Move m);
// m1 led to the position, m2 is the threat found against a null move.
bool movesConnected(const Position& pos, Move m1, Move m2);
bool defendsAgainstThreat(const Position& pos, Move m, Move threat);

inline bool isSlider(Piece p) {
  PieceType t = typeOf(p);
  return t == Bishop || t == Rook || t == Queen;
}
