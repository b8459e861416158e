// The float network the trainer optimises: 768 inputs per king bucket and
// perspective into a hidden layer of H units whose weights both
// perspectives share, SCReLU (clamp to [0, 1], squared), and one output per
// output bucket read from the side to move's accumulator then the other
// side's; the shape is src/nnue/net_format.h's.
//
// All parameters sit in one flat array, so that the optimiser, the gradient
// buffers and their sums across threads are single loops over one range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "train/record.h"

namespace kestrun::train {

// The float weights' bounds, which keep the quantised accumulators within
// int16 and every output weight within a byte's range.
constexpr float WeightClip = 1.98f;

// The sigmoid's centipawn divisor in the loss, for both the score and the
// prediction.
constexpr float SigmoidCentipawns = 400.0f;

// Vectors of floats that start on a cache line, so that blocks of 16
// floats are whole lines.
template <typename T>
struct CacheAligned {
  using value_type = T;
  CacheAligned() = default;
  template <typename U>
  CacheAligned(const CacheAligned<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64))); }
  void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(64)); }
  bool operator==(const CacheAligned&) const { return true; }
};
using Floats = std::vector<float, CacheAligned<float>>;

struct Layout {
  int hidden = 256;
  int inputs = format::InputsPerBucket;  // king buckets * 768
  int outputBuckets = 1;
  // The first layer is stored in blocks of units, each block holding those
  // units' weights for every input: a trainer thread owns one block, so a
  // region of memory of its own, in rows it reads whole. With one block
  // this is the file's order. (Threads writing neighbouring columns of
  // shared rows slowed each other several times over.)
  int block = 256;
  int blocks() const { return hidden / block; }
  size_t featureWeight(int feature, int unit) const {
    return size_t(unit / block) * inputs * block + size_t(feature) * block + unit % block;
  }
  size_t blockWeights(int b) const { return size_t(b) * inputs * block; }
  size_t featureBias() const { return size_t(inputs) * hidden; }
  size_t outputWeights(int bucket = 0) const {
    return featureBias() + hidden + size_t(bucket) * 2 * hidden;
  }
  size_t outputBias(int bucket = 0) const { return outputWeights(outputBuckets) + bucket; }
  size_t size() const { return outputBias(outputBuckets); }
};

struct Network {
  format::Shape shape;
  Layout layout;
  Floats params;

  // block: the units of a block, a multiple of 16 dividing hidden; 0 for one block.
  explicit Network(const format::Shape& shape, int block = 0);
  explicit Network(int hidden = 256, int block = 0) : Network(plainShape(hidden), block) {}
  // The same weights in another block size.
  Network relaidOut(int block) const;
  // Small random weights: accumulators start near the middle of SCReLU's
  // slope whatever the piece count.
  void randomise(uint64_t seed);
  void clip();

  const float* featureWeights() const { return params.data(); }
  const float* featureBias() const { return params.data() + layout.featureBias(); }
  const float* outputWeights(int bucket = 0) const {
    return params.data() + layout.outputWeights(bucket);
  }
  float outputBias(int bucket = 0) const { return params[layout.outputBias(bucket)]; }
};

struct LossSettings {
  float lambda = 0.25f;  // the result's weight in the target
  float scale = 400.0f;  // predicted centipawns = raw output * scale
};

// Per-thread work space, sized for one network.
struct Scratch {
  std::vector<float> us, them, gradUs, gradThem;
  explicit Scratch(int hidden) : us(hidden), them(hidden), gradUs(hidden), gradThem(hidden) {}
};

float sigmoid(float x);
float target(const Sample& s, const LossSettings& settings);

// The raw output; times settings.scale it is centipawns for the side to move.
float forward(const Network& net, const Sample& s, Scratch& scratch);

// Adds weight times the gradient of this sample's loss to grad (laid out as
// net.params) and returns the loss, (sigmoid(prediction) - target)^2.
float backward(const Network& net, const Sample& s, const LossSettings& settings, float weight,
               float* grad, Scratch& scratch);

// The loss alone, for validation.
float loss(const Network& net, const Sample& s, const LossSettings& settings, Scratch& scratch);

}  // namespace kestrun::train
