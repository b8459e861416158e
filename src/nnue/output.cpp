/*
 * Computes the output layer's sum, in a plain 64-bit loop and, where KESTRUN_NNUE_VECTOR is
 * defined, in a vector loop too. Without that macro nnue::outputSum forwards to the portable
 * function, so callers can use both names in either build.
 */
#include "nnue/output.h"

#include <algorithm>

#include "nnue/simd.h"

namespace nnue {

namespace portable {

namespace {

int64_t perspectiveSum(const int16_t* acc, const int16_t* weights, int hidden) {
  int64_t sum = 0;
  for (int i = 0; i < hidden; ++i) {
    // An accumulator value of 300 with weight 2 counts as 255 * 255 * 2 = 130050; a negative value
    // adds nothing.
    const int64_t v = std::clamp<int>(acc[i], 0, QA);
    sum += v * v * weights[i];
  }
  return sum;
}

}  // namespace

int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden) {
  return perspectiveSum(us, weights, hidden) + perspectiveSum(them, weights + hidden, hidden);
}

}  // namespace portable

#if defined(KESTRUN_NNUE_VECTOR)

namespace {

// Each int32 lane gains at most 2 * 255 * 255 * 127 a step; a block of 512
// values gives a lane at most 64 steps (8-lane vectors), far below 2^31.
constexpr int BlockValues = 512;

int64_t perspectiveSum(const int16_t* acc, const int16_t* weights, int hidden) {
  const VecI16 zero = vecSet16(0), ceiling = vecSet16(QA);
  int64_t sum = 0;
  for (int block = 0; block < hidden; block += BlockValues) {
    const int end = std::min(hidden, block + BlockValues);
    VecI32 lanes = vecZero32();
    for (int i = block; i < end; i += LanesI16) {
      const VecI16 v = vecMin16(vecMax16(vecLoad(acc + i), zero), ceiling);
      // The weight is multiplied in first: 255 * 127 = 32385 still fits int16, whereas 255 * 255
      // would not.
      lanes = vecAdd32(lanes, vecMaddPairs(vecMulLo16(v, vecLoad(weights + i)), v));
    }
    sum += vecSum32(lanes);
  }
  return sum;
}

}  // namespace

int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden) {
  return perspectiveSum(us, weights, hidden) + perspectiveSum(them, weights + hidden, hidden);
}

#else

int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden) {
  return portable::outputSum(us, them, weights, hidden);
}

#endif

}  // namespace nnue
