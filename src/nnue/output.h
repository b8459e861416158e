// The output layer: each accumulator value clipped to [0, QA] and squared,
// weighted and summed over both perspectives, the side to move's first. The
// sum is exact (64-bit); the vector paths multiply the clipped value by its
// weight in int16, which cannot overflow when |weight| <= 127, and add into
// int32 lanes only as long as they cannot overflow. A net with larger
// weights is summed in two halves or by the portable path (bucketSum).
#pragma once

#include <cstdint>

#include "nnue/network.h"

namespace nnue {

int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden);

namespace portable {
int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden);
}  // namespace portable

// An output bucket's exact sum by the net's output path, `vectorSum` being
// the build's kernel or a test's kernel set's.
template <class Sum>
int64_t bucketSum(const Network& net, int bucket, const int16_t* us, const int16_t* them,
                  Sum vectorSum) {
  const int hidden = net.hidden();
  switch (net.outputPath()) {
    case Network::OutputPath::Vector:
      return vectorSum(us, them, net.outputWeights(bucket), hidden);
    case Network::OutputPath::Split:
      return vectorSum(us, them, net.outputLow(bucket), hidden) +
             128 * vectorSum(us, them, net.outputHigh(bucket), hidden);
    case Network::OutputPath::Portable:
      break;
  }
  return portable::outputSum(us, them, net.outputWeights(bucket), hidden);
}

// Centipawns for the side to move from the exact sum of an output bucket.
inline int outputValue(const Network& net, int bucket, int64_t sum) {
  return format::centipawns(sum, net.outputBias(bucket), net.scale());
}

}  // namespace nnue
