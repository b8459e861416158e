#include "search/strength.h"

#include <algorithm>
#include <cmath>

#include "search/limits.h"
#include "search/search_state.h"
#include "search/time.h"
#include "search/tuning.h"

namespace {

// The Elo of each internal step, from games at 10 s + 0.1 s: step 11
// against Toga II 3.0, taken as 2800, every other step against its
// neighbour, the gaps chained from there (the README has the figures).
// Below step 5 the scale is outside the options' range.
constexpr int StepElo[TopStrengthStep + 1] = {-65,  214,  470,  730,  1001, 1336, 1585,
                                              1864, 2074, 2322, 2560, 2806, 3036};
static_assert(StepElo[TopStrengthStep] == MaxStrengthElo);
static_assert(StepElo[0] <= MinStrengthElo);

}  // namespace

int skillLevelElo(int level) {
  level = std::clamp(level, 0, MaxSkillLevel - 1);
  return MinStrengthElo + level * (MaxStrengthElo - MinStrengthElo) / (MaxSkillLevel - 1);
}

double strengthStepForElo(int elo) {
  if (elo <= StepElo[0]) return 0;
  for (int s = 1; s <= TopStrengthStep; ++s)
    if (elo <= StepElo[s])
      return s - 1 + double(elo - StepElo[s - 1]) / double(StepElo[s] - StepElo[s - 1]);
  return TopStrengthStep;
}

StrengthPlan strengthPlanForStep(double step) {
  step = std::clamp(step, 0.0, double(TopStrengthStep));
  StrengthPlan plan;
  plan.weakened = true;
  plan.step = step;
  plan.nodes = std::llround(double(TopStrengthNodes) * std::exp2(step - TopStrengthStep));
  plan.temperature = StrengthTemperature * std::pow(StrengthCooling, step);
  plan.margin = Value(std::lround(StrengthMargin - step * StrengthMarginPerStep));
  return plan;
}

StrengthPlan strengthPlan(bool limitStrength, int elo, int skillLevel) {
  const bool bySkill = skillLevel < MaxSkillLevel;
  if (!limitStrength && !bySkill) return StrengthPlan{};
  int target = MaxStrengthElo;
  if (limitStrength) target = std::clamp(elo, MinStrengthElo, MaxStrengthElo);
  if (bySkill) target = std::min(target, skillLevelElo(skillLevel));
  return strengthPlanForStep(strengthStepForElo(target));
}

int64_t weakenedNodeLimit(int64_t requested, bool infinite, const StrengthPlan& plan) {
  if (!plan.weakened || infinite) return requested;
  return requested > 0 ? std::min(requested, plan.nodes) : plan.nodes;
}

int64_t weakenedAnswerTime(const StrengthPlan& plan, const GoLimits& limits,
                           const TimeBudget& budget) {
  if (!plan.weakened || limits.ponder || limits.untimed()) return 0;
  if (limits.moveTime) return std::max<int64_t>(limits.moveTime, 0);
  return std::max<int64_t>(std::llround(StrengthTimeShare * budget.optimum), 0);
}

int pickWeakenedLine(const RootMoveInfo* lines, int count, const StrengthPlan& plan,
                     KeyGenerator& random, int skip) {
  for (int i = 0; i < skip; ++i) random.next();
  count = std::min(count, MaxMoves);
  int best = -1;
  for (int i = 0; i < count; ++i)
    if (lines[i].score != -ValueInfinite && (best < 0 || lines[i].score > lines[best].score))
      best = i;
  if (best < 0) return 0;
  const Value top = lines[best].score;
  // A mate for either side is not a matter of taste: play the best line.
  if (std::abs(top) >= ValueMateInMaxPly) return best;

  double weight[MaxMoves];
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    const Value s = lines[i].score;
    const bool eligible = s != -ValueInfinite && top - s <= plan.margin;
    weight[i] = eligible ? std::exp(double(s - top) / std::max(plan.temperature, 1.0)) : 0;
    sum += weight[i];
  }
  // A uniform draw in [0, sum), from the top 53 bits.
  double r = double(random.next() >> 11) * 0x1.0p-53 * sum;
  for (int i = 0; i < count; ++i) {
    if (r < weight[i]) return i;
    r -= weight[i];
  }
  return best;
}
