/*
 * Walks the legal move tree depth first, making and undoing each move on one shared position and
 * summing the counts returned from below.
 */
#include "movegen/perft.h"

#include "board/check.h"
#include "movegen/movegen.h"

uint64_t perftCount(Position& pos, Depth depth) {
  // The last ply is counted, not played.
  if (depth <= OnePly) return static_cast<uint64_t>(countLegalMoves(pos));

  LegalMoves moves(pos);
  CheckContext ci(pos);
  // One state serves all siblings, as each move is undone first.
  PositionState st;
  uint64_t count = 0;
  for (const ScoredMove& m : moves) {
    pos.doMove(m.move, st, ci, pos.givesCheck(m.move, ci));
    count += perftCount(pos, depth - OnePly);
    pos.undoMove(m.move);
  }
  return count;
}
