#include "eval/weights.h"

#include <algorithm>

Score EvalWeights[5];
Score KingAttackTable[2][128];

namespace {

constexpr Score InternalMobility = makeScore(248, 271);
constexpr Score InternalPassedPawns = makeScore(252, 259);
constexpr Score InternalSpace = makeScore(46, 0);
constexpr Score InternalCowardice = makeScore(247, 41);
constexpr Score InternalAggressiveness = makeScore(259, 43);

// The danger curve grows quadratically, but never by more than 30 a unit,
// so a few extra attackers do not jump straight to a lost position.
void rebuildKingAttackTable() {
  int t[100];
  for (int i = 0; i < 100; ++i) {
    t[i] = static_cast<int>(0.4 * i * i);
    if (i > 0) t[i] = std::min(t[i], t[i - 1] + 30);
    t[i] = std::min(t[i], 1280);
  }
  for (Color c = White; c <= Black; ++c) {
    Score w = EvalWeights[c == White ? WeightKingDangerWhite : WeightKingDangerBlack];
    for (int i = 0; i < 100; ++i) KingAttackTable[c][i] = weighted(makeScore(t[i], 0), w);
  }
}

}  // namespace

Score optionWeight(int mgPercent, int egPercent, Score internal) {
  return weighted(makeScore(mgPercent * 256 / 100, egPercent * 256 / 100), internal);
}

void readEvaluationOptions(const EvalOptions& options, Color us) {
  EvalWeights[WeightMobility] =
      optionWeight(options.mobilityMg, options.mobilityEg, InternalMobility);
  EvalWeights[WeightPassedPawns] =
      optionWeight(options.passedPawnsMg, options.passedPawnsEg, InternalPassedPawns);
  EvalWeights[WeightSpace] = optionWeight(options.space, options.space, InternalSpace);

  // The engine's own king is weighted by "Cowardice", the opponent's by
  // "Aggressiveness".
  int own = us == White ? WeightKingDangerWhite : WeightKingDangerBlack;
  int other = us == White ? WeightKingDangerBlack : WeightKingDangerWhite;
  EvalWeights[own] = optionWeight(options.cowardice, options.cowardice, InternalCowardice);
  EvalWeights[other] =
      optionWeight(options.aggressiveness, options.aggressiveness, InternalAggressiveness);

  // Analysis has no "own" side, so both kings get the average weight.
  if (options.analyseMode) {
    Score s = scoreAdd(EvalWeights[own], EvalWeights[other]);
    EvalWeights[own] = EvalWeights[other] = makeScore(mgValue(s) / 2, egValue(s) / 2);
  }
  rebuildKingAttackTable();
}
