// Evaluation weights from the UCI options, and the king-danger table.
#pragma once

#include "board/types.h"

// Slots of EvalWeights.
constexpr int WeightMobility = 0;
constexpr int WeightPassedPawns = 1;
constexpr int WeightSpace = 2;
constexpr int WeightKingDangerWhite = 3;
constexpr int WeightKingDangerBlack = 4;

extern Score EvalWeights[5];
// [colour of the king][attack units]; units 0..99 are used.
extern Score KingAttackTable[2][128];

// Scales each half of v by the matching half of w, in 1/256ths.
constexpr Score weighted(Score v, Score w) {
  return makeScore(mgValue(v) * mgValue(w) / 256, egValue(v) * egValue(w) / 256);
}

Score optionWeight(const char* mgName, const char* egName, Score internal);

// Sets the weights for the engine playing colour `us` and rebuilds the
// king-danger table. Must not run while a search is in progress.
void readEvaluationOptions(Color us);
