#include "eval/weights.h"

#include <algorithm>

namespace {

constexpr Score InternalMobility = makeScore(248, 271);
constexpr Score InternalPassedPawns = makeScore(252, 259);
constexpr Score InternalSpace = makeScore(46, 0);
constexpr Score InternalCowardice = makeScore(247, 41);
constexpr Score InternalAggressiveness = makeScore(259, 43);

// The danger curve grows quadratically, but never by more than 30 a unit,
// so a few extra attackers do not jump straight to a lost position.
void buildKingAttackTable(EvalWeights& w) {
  int t[100];
  for (int i = 0; i < 100; ++i) {
    t[i] = static_cast<int>(0.4 * i * i);
    if (i > 0) t[i] = std::min(t[i], t[i - 1] + 30);
    t[i] = std::min(t[i], 1280);
  }
  for (Color c = White; c <= Black; ++c) {
    for (int i = 0; i < 100; ++i) w.kingAttack[c][i] = weighted(makeScore(t[i], 0), w.kingDanger[c]);
  }
}

}  // namespace

Score optionWeight(int mgPercent, int egPercent, Score internal) {
  return weighted(makeScore(mgPercent * 256 / 100, egPercent * 256 / 100), internal);
}

EvalWeights buildEvalWeights(const EvalOptions& options, Color us) {
  EvalWeights w;
  w.mobility = optionWeight(options.mobilityMg, options.mobilityEg, InternalMobility);
  w.passedPawns = optionWeight(options.passedPawnsMg, options.passedPawnsEg, InternalPassedPawns);
  w.space = optionWeight(options.space, options.space, InternalSpace);

  // The engine's own king is weighted by "Cowardice", the opponent's by
  // "Aggressiveness".
  Score& own = w.kingDanger[us];
  Score& other = w.kingDanger[us ^ 1];
  own = optionWeight(options.cowardice, options.cowardice, InternalCowardice);
  other = optionWeight(options.aggressiveness, options.aggressiveness, InternalAggressiveness);

  // Analysis has no "own" side, so both kings get the average weight.
  if (options.analyseMode) {
    Score s = scoreAdd(own, other);
    own = other = makeScore(mgValue(s) / 2, egValue(s) / 2);
  }
  buildKingAttackTable(w);
  return w;
}
