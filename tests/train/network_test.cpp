#include "train/network.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "train/synthetic.h"

namespace kestrun::train {
namespace {

double meanLoss(const Network& net, const std::vector<Sample>& samples,
                const LossSettings& settings) {
  Scratch scratch(net.layout.hidden);
  double sum = 0;
  for (const auto& s : samples) sum += loss(net, s, settings, scratch);
  return sum / double(samples.size());
}

// The analytic gradient of every parameter group against central
// differences, for the plain net and a bucketed one. Two blocks of 16
// units, so the blocked first layer's indexing is checked too.
TEST(Network, GradientMatchesFiniteDifferences) {
  for (const int kingBuckets : {1, 8}) {
    nnue::format::Shape shape;
    ASSERT_TRUE(makeShape(kingBuckets, kingBuckets == 1 ? 1 : 8, 32, shape));
    Network net(shape, 16);
    net.randomise(11);
    const int buckets = shape.outputBuckets;
    // Spread the output weights and the biases away from zero, so every
    // group's gradient is well above the differences' rounding.
    for (int i = 0; i < 64 * buckets; ++i) net.params[net.layout.outputWeights() + i] *= 8.0f;
    for (int b = 0; b < buckets; ++b) net.params[net.layout.outputBias(b)] = 0.3f - 0.1f * b;
    const LossSettings settings{0.3f, 400.0f};
    std::vector<Sample> samples;
    for (const auto& r : testing::syntheticRecords(12, 5)) samples.push_back(decode(r, shape));

    std::vector<float> grad(net.params.size(), 0.0f);
    Scratch scratch(32);
    for (const auto& s : samples)
      backward(net, s, settings, 1.0f / float(samples.size()), grad.data(), scratch);

    std::set<int> active, outputBuckets;
    for (const auto& s : samples) {
      outputBuckets.insert(s.bucket);
      for (int n = 0; n < s.count; ++n) active.insert({s.us[n], s.them[n]});
    }
    std::vector<size_t> featureWeights, outputWeights, outputBiases;
    for (int f : active)
      for (int i = 0; i < 32; ++i) featureWeights.push_back(net.layout.featureWeight(f, i));
    for (int b : outputBuckets) {
      for (int i = 0; i < 64; ++i) outputWeights.push_back(net.layout.outputWeights(b) + i);
      outputBiases.push_back(net.layout.outputBias(b));
    }
    // An input or an output bucket no sample has gets no gradient.
    const int unused = *active.begin() == 0 ? net.layout.inputs - 1 : 0;
    ASSERT_FALSE(active.count(unused));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(grad[net.layout.featureWeight(unused, i)], 0.0f);
    for (int b = 0; b < buckets; ++b) {
      if (!outputBuckets.count(b)) {
        EXPECT_EQ(grad[net.layout.outputBias(b)], 0.0f) << b;
      }
    }
    if (buckets > 1) {
      EXPECT_GT(outputBuckets.size(), 2u);
    }

    auto range = [](size_t begin, size_t count) {
      std::vector<size_t> v;
      for (size_t i = 0; i < count; ++i) v.push_back(begin + i);
      return v;
    };
    const struct {
      const char* group;
      std::vector<size_t> indices;
    } groups[] = {
        {"feature weights", featureWeights},
        {"feature bias", range(net.layout.featureBias(), 32)},
        {"output weights", outputWeights},
        {"output biases", outputBiases},
    };
    const float step = 1e-3f;
    for (const auto& g : groups) {
      double difference = 0, size = 0;
      for (size_t j : g.indices) {
        const float saved = net.params[j];
        net.params[j] = saved + step;
        const double up = meanLoss(net, samples, settings);
        net.params[j] = saved - step;
        const double down = meanLoss(net, samples, settings);
        net.params[j] = saved;
        const double numeric = (up - down) / (2.0 * step);
        difference += (numeric - grad[j]) * (numeric - grad[j]);
        size += numeric * numeric;
      }
      ASSERT_GT(size, 0.0) << g.group;
      EXPECT_LT(std::sqrt(difference / size), 0.01) << g.group << ", " << kingBuckets << " king buckets";
    }
  }
}

// The blocked layout is storage only: any block size computes the same.
TEST(Network, BlockSizeDoesNotChangeTheOutput) {
  Network one(64);
  one.randomise(2);
  const Network four = one.relaidOut(16);
  Scratch scratch(64);
  for (const auto& r : testing::syntheticRecords(20, 9)) {
    const Sample s = decode(r, one.shape);
    const float a = forward(one, s, scratch);
    EXPECT_NEAR(forward(four, s, scratch), a, 1e-5f);
  }
}

}  // namespace
}  // namespace kestrun::train
