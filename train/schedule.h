// The learning rate and the result's weight (lambda) as functions of the
// step, so that a resumed run, knowing only its step count, continues
// them exactly.
#pragma once

namespace kestrun::train {

struct Schedule {
  enum class Kind { Steps, Cosine };
  Kind kind = Kind::Steps;
  float rate = 0.001f;
  // Steps: the rate times decay every `every` superbatches (0: constant).
  float decay = 0.3f;
  int every = 6;
  // Cosine: from the rate down to rate * finalFactor at the last step.
  float finalFactor = 0.01f;
  long long warmupSteps = 0;  // rising linearly to the rate first
  float lambdaStart = 0.25f, lambdaEnd = 0.25f;
  long long stepsPerSuperbatch = 1;
  long long totalSteps = 1;
};

// step counts from 0, the first step's.
float learningRate(const Schedule& s, long long step);
// Linear from lambdaStart at the first step to lambdaEnd at the last.
float lambdaAt(const Schedule& s, long long step);

}  // namespace kestrun::train
