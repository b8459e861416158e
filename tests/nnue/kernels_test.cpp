// The vector kernels against the portable ones at the extremes: sums that
// wrap around int16, and output sums as large as the format allows, which
// would overflow a 32-bit lane kept too long.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "nnue/accumulator.h"
#include "nnue/network.h"
#include "nnue/output.h"
#include "nnue/simd.h"

using namespace nnue;

namespace {

using Values = std::vector<int16_t>;

// Gives the vector kernels and their portable counterparts the same inputs and demands identical
// results, with no tolerance. Inputs come from a function of the index, which makes extreme
// patterns and random data equally easy to state. The output kernel is tested on clipping and
// large sums, the accumulator kernels on int16 wraparound.
Values filled(int n, const std::function<int16_t(int)>& f) {
  Values v(n);
  for (int i = 0; i < n; ++i) v[i] = f(i);
  return v;
}

}  // namespace

TEST(NnueKernels, OutputSumsMatchThePortableOnes) {
  std::mt19937 random(3);
  const struct {
    const char* name;
    std::function<int16_t(int)> acc;
    std::function<int16_t(int)> weight;
  } cases[] = {
      {"all saturated, weights 127", [](int) { return int16_t{QA}; },
       [](int) { return int16_t{127}; }},
      {"all saturated, weights -127", [](int) { return int16_t{32767}; },
       [](int) { return int16_t{-127}; }},
      {"all negative", [](int) { return int16_t{-32768}; }, [](int) { return int16_t{127}; }},
      {"alternating signs", [](int i) { return int16_t(i % 2 ? QA : -1); },
       [](int i) { return int16_t(i % 3 ? 127 : -127); }},
      {"at the clip", [](int i) { return int16_t(QA - 1 + i % 3); },
       [](int) { return int16_t{-127}; }},
      {"random", [&](int) { return int16_t(int(random() % 700) - 200); },
       [&](int) { return int16_t(int(random() % 255) - 127); }},
  };
  // The sizes run from the smallest layer used here up to the maximum, so an intermediate total
  // that overflows only on long inputs is caught too.
  for (int hidden : {16, 256, 1024, MaxHidden})
    for (const auto& c : cases) {
      // There are twice as many weights as values per side, because the two accumulators have
      // separate halves.
      const Values us = filled(hidden, c.acc), them = filled(hidden, c.acc),
                   weights = filled(2 * hidden, c.weight);
      EXPECT_EQ(outputSum(us.data(), them.data(), weights.data(), hidden),
                portable::outputSum(us.data(), them.data(), weights.data(), hidden))
          << c.name << ", hidden " << hidden;
    }
}

// The largest sum there is: every value saturated, every weight 127.
TEST(NnueKernels, OutputSumIsExactAtItsLargest) {
  // Parentheses matter here: they make MaxHidden copies of QA, where braces would make a list of
  // two numbers.
  const Values acc(MaxHidden, QA), weights(2 * MaxHidden, 127);
  // Starting the product with an int64_t carries the whole multiplication out in 64 bits, so the
  // expected value does not overflow itself.
  EXPECT_EQ(outputSum(acc.data(), acc.data(), weights.data(), MaxHidden),
            int64_t{2} * MaxHidden * QA * QA * 127);
}

TEST(NnueKernels, AccumulatorUpdatesMatchThePortableOnesThroughWraparound) {
  std::mt19937 random(5);
  // Keeps the low 16 bits of each random number, covering the whole int16 range, so adding several
  // rows soon wraps.
  const auto any = [&](int) { return static_cast<int16_t>(random()); };
  // 48 and 272 (256 + 16) leave a remainder after the larger blocks, which exercises the code for
  // the tail.
  for (int hidden : {16, 48, 256, 272, MaxHidden}) {
    const Values bias = filled(hidden, any);
    std::vector<Values> rows;
    for (int k = 0; k < 32; ++k) rows.push_back(filled(hidden, any));
    std::vector<const int16_t*> pointers;
    for (const Values& r : rows) pointers.push_back(r.data());

    Values vector(hidden), reference(hidden);
    buildAccumulator(vector.data(), bias.data(), pointers.data(), 32, hidden);
    portable::buildAccumulator(reference.data(), bias.data(), pointers.data(), 32, hidden);
    EXPECT_EQ(vector, reference) << "build, hidden " << hidden;

    // Includes zero added and zero removed, where the result must be a plain copy of the source
    // sums.
    for (int added = 0; added <= MaxRowsAdded; ++added)
      for (int removed = 0; removed <= MaxRowsRemoved; ++removed) {
        Values out(hidden), expected(hidden);
        // Removed rows start at index 2, so with up to two rows added none is both added and
        // removed, which would cancel out and hide an error.
        updateAccumulator(out.data(), bias.data(), pointers.data(), added, pointers.data() + 2,
                          removed, hidden);
        portable::updateAccumulator(expected.data(), bias.data(), pointers.data(), added,
                                    pointers.data() + 2, removed, hidden);
        EXPECT_EQ(out, expected) << added << " added, " << removed << " removed, hidden " << hidden;
      }
  }
}
