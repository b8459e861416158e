/*
 * Zeroes both tables and keeps a slowly decaying maximum gain per piece and square.
 */
#include "movegen/history.h"

void HistoryTable::reset() {
  for (int p = 0; p < 16; ++p)
    for (int s = 0; s < 64; ++s) {
      quietScores[p][s].store(0, std::memory_order_relaxed);
      gains[p][s].store(0, std::memory_order_relaxed);
    }
}

void HistoryTable::updateGain(const Position& pos, Move m, Value before, Value after) {
  if (m == NullMove || !isRealMove(m) || before == ValueNone || after == ValueNone) return;
  if (pos.capturedType() != NoPieceType || moveKind(m) != MoveNormal) return;
  Square to = moveTo(m);
  // pos already has m played, so the target square holds the mover.
  Piece p = pos.pieceOn(to);
  int old = gains[p][to].load(std::memory_order_relaxed);
  int gain = -(before + after);
  // With old at 50, a gain of 80 stores 80, one of 20 stores 49.
  gains[p][to].store(gain > old - 1 ? gain : old - 1, std::memory_order_relaxed);
}
