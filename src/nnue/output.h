// The output layer: each accumulator value clipped to [0, QA] and squared,
// weighted and summed over both perspectives, the side to move's first. The
// sum is exact (64-bit); the vector paths multiply the clipped value by its
// weight in int16, which cannot overflow when |weight| <= 127, as the
// trainer's clipping guarantees, and add into int32 lanes only as long as
// they cannot overflow. A net with larger weights takes the portable path.
#pragma once

#include <cstdint>

#include "nnue/network.h"

namespace nnue {

int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden);

namespace portable {
int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden);
}  // namespace portable

// Centipawns for the side to move from the exact sum of an output bucket.
inline int outputValue(const Network& net, int bucket, int64_t sum) {
  return format::centipawns(sum, net.outputBias(bucket), net.scale());
}

}  // namespace nnue
