/*
 * Runs a sample through the one-hidden-layer network and works out its squared loss and the
 * gradient by hand-written back-propagation. Parameters and gradients are both addressed through
 * the Layout offsets, so a gradient buffer fits only networks of the same shape and block size.
 * forward leaves both raw accumulators in the Scratch, and backward reads them right after calling
 * it, so concurrent calls need a Scratch each.
 */
#include "train/network.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace kestrun::train {

// The layout must be filled in before size() is asked for. blocks() is an integer division, so a
// block that does not divide hidden would leave the last units out of every loop over blocks.
Network::Network(const format::Shape& s, int block) : shape(s) {
  layout.hidden = s.hidden;
  layout.inputs = s.kingBuckets * format::InputsPerBucket;
  layout.outputBuckets = s.outputBuckets;
  layout.block = block > 0 ? block : s.hidden;
  params.assign(layout.size(), 0.0f);
}

// Only the feature weights move: with 32 hidden units and blocks of 16, unit 17 of feature f sits
// at inputs * 16 + f * 16 + 1, but at f * 32 + 17 in one block.
Network Network::relaidOut(int block) const {
  Network other(shape, block);
  for (int f = 0; f < layout.inputs; ++f)
    for (int i = 0; i < layout.hidden; ++i)
      other.params[other.layout.featureWeight(f, i)] = params[layout.featureWeight(f, i)];
  // The biases start at inputs * hidden whatever the block size, so the whole tail is copied at
  // once.
  std::copy(params.begin() + ptrdiff_t(layout.featureBias()), params.end(),
            other.params.begin() + ptrdiff_t(layout.featureBias()));
  return other;
}

void Network::randomise(uint64_t seed) {
  std::mt19937_64 rng(seed);
  const int h = layout.hidden;
  // About 30 pieces add up: a spread of 0.1 each gives accumulators of
  // about 0.55 around the bias.
  std::normal_distribution<float> feature(0.0f, 0.1f);
  // A sum of 2h terms, each of variance in proportion to 1/h, keeps the initial output's spread
  // independent of the hidden size.
  std::uniform_real_distribution<float> output(-1.0f / std::sqrt(float(h)),
                                               1.0f / std::sqrt(float(h)));
  for (int f = 0; f < layout.inputs; ++f)
    for (int i = 0; i < h; ++i) params[layout.featureWeight(f, i)] = feature(rng);
  for (int i = 0; i < h; ++i) params[layout.featureBias() + i] = 0.25f;
  for (int b = 0; b < layout.outputBuckets; ++b) {
    for (int i = 0; i < 2 * h; ++i) params[layout.outputWeights(b) + i] = output(rng);
    params[layout.outputBias(b)] = 0.0f;
  }
  clip();
}

void Network::clip() {
  const size_t end = layout.outputBias();  // the output biases are not bounded
  for (size_t i = 0; i < end; ++i) params[i] = std::clamp(params[i], -WeightClip, WeightClip);
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// With lambda 0.25, a score of 400 and a win, this is 0.75 * 0.731 + 0.25 = 0.798.
float target(const Sample& s, const LossSettings& settings) {
  return (1.0f - settings.lambda) * sigmoid(s.score / SigmoidCentipawns) +
         settings.lambda * s.result;
}

namespace {

// Starts from the bias and adds one weight row per active feature, a block at a time. Each unit
// adds the features in the same order in any block size, so the result does not depend on it.
void accumulate(const Network& net, const uint16_t* features, int count, float* __restrict acc) {
  const int B = net.layout.block;
  const float* bias = net.featureBias();
  for (int b = 0; b < net.layout.blocks(); ++b) {
    const float* block = net.featureWeights() + net.layout.blockWeights(b);
    float* __restrict a = acc + b * B;
    for (int i = 0; i < B; ++i) a[i] = bias[b * B + i];
    for (int k = 0; k < count; ++k) {
      const float* __restrict row = block + features[k] * B;
      for (int i = 0; i < B; ++i) a[i] += row[i];
    }
  }
}

float activate(float x) {
  const float c = std::clamp(x, 0.0f, 1.0f);
  return c * c;
}

}  // namespace

float forward(const Network& net, const Sample& s, Scratch& scratch) {
  const int h = net.layout.hidden;
  accumulate(net, s.us.data(), s.count, scratch.us.data());
  accumulate(net, s.them.data(), s.count, scratch.them.data());
  const float* __restrict ow = net.outputWeights(s.bucket);
  const float* __restrict us = scratch.us.data();
  const float* __restrict them = scratch.them.data();
  float sum = 0.0f;
  for (int i = 0; i < h; ++i) sum += activate(us[i]) * ow[i] + activate(them[i]) * ow[h + i];
  return sum + net.outputBias(s.bucket);
}

float loss(const Network& net, const Sample& s, const LossSettings& settings, Scratch& scratch) {
  const float p = sigmoid(forward(net, s, scratch) * settings.scale / SigmoidCentipawns);
  const float d = p - target(s, settings);
  return d * d;
}

float backward(const Network& net, const Sample& s, const LossSettings& settings, float weight,
               float* grad, Scratch& scratch) {
  const int h = net.layout.hidden;
  const float k = settings.scale / SigmoidCentipawns;
  const float p = sigmoid(forward(net, s, scratch) * k);
  const float d = p - target(s, settings);
  // Chain rule: 2d from the square, p(1 - p) from the sigmoid, k from the scaling. With p = 0.6,
  // target 0.5, k = 1 and weight 1, g is 2 * 0.1 * 0.24 = 0.048.
  const float g = weight * 2.0f * d * p * (1.0f - p) * k;  // d(weight * loss) / d(output)

  const float* __restrict ow = net.outputWeights(s.bucket);
  const float* __restrict us = scratch.us.data();
  const float* __restrict them = scratch.them.data();
  float* __restrict gUs = scratch.gradUs.data();
  float* __restrict gThem = scratch.gradThem.data();
  float* __restrict gOw = grad + net.layout.outputWeights(s.bucket);
  float* __restrict gBias = grad + net.layout.featureBias();
  for (int i = 0; i < h; ++i) {
    const float cu = std::clamp(us[i], 0.0f, 1.0f), ct = std::clamp(them[i], 0.0f, 1.0f);
    // A unit saturated at 1 still trains its output weight, though nothing flows on to its inputs.
    gOw[i] += g * cu * cu;
    gOw[h + i] += g * ct * ct;
    // Clamped units pass no gradient: cu is 0 below the range, and above it
    // the slope is zero though cu is 1.
    gUs[i] = us[i] < 1.0f ? g * ow[i] * 2.0f * cu : 0.0f;
    gThem[i] = them[i] < 1.0f ? g * ow[h + i] * 2.0f * ct : 0.0f;
    // Both accumulators start from the same bias, so it collects the gradient of both.
    gBias[i] += gUs[i] + gThem[i];
  }
  grad[net.layout.outputBias(s.bucket)] += g;
  const int B = net.layout.block;
  for (int b = 0; b < net.layout.blocks(); ++b) {
    float* block = grad + net.layout.blockWeights(b);
    // Active inputs are 1, so a row's gradient is the accumulator's own; rows of absent features
    // stay untouched.
    for (int n = 0; n < s.count; ++n) {
      float* __restrict rowUs = block + s.us[n] * B;
      float* __restrict rowThem = block + s.them[n] * B;
      for (int i = 0; i < B; ++i) {
        rowUs[i] += gUs[b * B + i];
        rowThem[i] += gThem[b * B + i];
      }
    }
  }
  // The loss is returned without the weight, which scales only the gradient.
  return d * d;
}

}  // namespace kestrun::train
