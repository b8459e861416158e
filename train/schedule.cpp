/*
 * Computes both schedules from the step number alone, with no state kept between calls, so steps
 * can be asked for in any order.
 */
#include "train/schedule.h"

#include <algorithm>
#include <cmath>

namespace kestrun::train {

float learningRate(const Schedule& s, long long step) {
  if (step < s.warmupSteps) return s.rate * float(step + 1) / float(s.warmupSteps);
  if (s.kind == Schedule::Kind::Cosine) {
    // The span runs to the last step's index, so that step gets t = 1 and the full decay; the max
    // keeps a run no longer than its warmup from dividing by zero.
    const long long span = std::max(1LL, s.totalSteps - 1 - s.warmupSteps);
    const double t = std::min(1.0, double(step - s.warmupSteps) / double(span));
    const double factor = s.finalFactor + (1.0 - s.finalFactor) * 0.5 * (1.0 + std::cos(M_PI * t));
    return float(s.rate * factor);
  }
  if (s.every <= 0) return s.rate;
  const long long superbatch = step / std::max(1LL, s.stepsPerSuperbatch);
  return s.rate * std::pow(s.decay, float(superbatch / s.every));
}

float lambdaAt(const Schedule& s, long long step) {
  const double t = s.totalSteps > 1 ? std::min(1.0, double(step) / double(s.totalSteps - 1)) : 0.0;
  return float(s.lambdaStart + (s.lambdaEnd - s.lambdaStart) * t);
}

}  // namespace kestrun::train
