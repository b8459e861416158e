/*
 * Sums the output layer either through built::outputSum or by a plain 64-bit loop, which bucketSum
 * uses for nets whose weights are too large for the vector paths.
 */
#include "nnue/output.h"

#include <algorithm>

#include "nnue/kernels.h"

namespace nnue {

namespace portable {

namespace {

int64_t perspectiveSum(const int16_t* acc, const int16_t* weights, int hidden) {
  int64_t sum = 0;
  for (int i = 0; i < hidden; ++i) {
    const int64_t v = std::clamp<int>(acc[i], 0, format::QA);
    // One term can reach 65025 * 32767, so two could already overflow an int32.
    sum += v * v * weights[i];
  }
  return sum;
}

}  // namespace

int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden) {
  return perspectiveSum(us, weights, hidden) + perspectiveSum(them, weights + hidden, hidden);
}

}  // namespace portable

int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden) {
  return built::outputSum(us, them, weights, hidden);
}

}  // namespace nnue
