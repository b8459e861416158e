// Evaluation weights from the UCI options, and the king-danger table.
#pragma once

#include "board/types.h"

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

// The weights one evaluation works with: they follow the options and the
// colour the engine plays, so each search thread's evaluation state holds
// the set its search started with.
struct EvalWeights {
  Score mobility = 0;
  Score passedPawns = 0;
  Score space = 0;
  Score kingDanger[2] = {0, 0};  // by the colour of the king
  // [colour of the king][attack units]; units 0..99 are used.
  Score kingAttack[2][128] = {};
};

// The weights for the engine playing colour `us`.
EvalWeights buildEvalWeights(const EvalOptions& options, Color us);
