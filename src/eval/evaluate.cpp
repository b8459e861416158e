#include "eval/evaluate.h"

#include "board/zobrist.h"
#include "eval/weights.h"

// Placeholder until the full evaluation lands: piece-square sum and tempo.
Value evaluate(const Position& pos, Value& margin) {
  margin = 0;
  Score s = scoreAdd(pos.psqScore(), pos.sideToMove() == White ? makeScore(24, 11) : -makeScore(24, 11));
  Value v = (mgValue(s) + egValue(s)) / 2;
  v = (v + 4) & ~7;
  return pos.sideToMove() == White ? v : -v;
}

void readEvaluationOptions(Color) {}
void allocateEvalTables(int) {}
