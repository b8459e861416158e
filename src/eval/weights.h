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

// The option values the weights are built from, in percent of the built-in
// weights (0..200); the defaults are those of the UCI options.
struct EvalOptions {
  int mobilityMg = 100;      // "Mobility (Middle Game)"
  int mobilityEg = 100;      // "Mobility (Endgame)"
  int passedPawnsMg = 100;   // "Passed Pawns (Middle Game)"
  int passedPawnsEg = 100;   // "Passed Pawns (Endgame)"
  int space = 100;           // "Space"
  int aggressiveness = 100;  // "Aggressiveness": the opponent's king
  int cowardice = 100;       // "Cowardice": the engine's own king
  bool analyseMode = false;  // "UCI_AnalyseMode"

  bool operator==(const EvalOptions&) const = default;
};

Score optionWeight(int mgPercent, int egPercent, Score internal);

// Sets the weights for the engine playing colour `us` and rebuilds the
// king-danger table. Must not run while a search is in progress.
void readEvaluationOptions(const EvalOptions& options, Color us);
