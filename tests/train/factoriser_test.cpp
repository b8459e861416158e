// The factoriser: king buckets' rows trained as their own rows plus a row
// all buckets share, while the network holds the sums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "train/net_file.h"
#include "train/synthetic.h"
#include "train/trainer.h"

namespace kestrun::train {
namespace {

constexpr int Inputs = format::InputsPerBucket;

TrainOptions factorisedOptions(int hidden = 32) {
  TrainOptions options;
  options.hidden = hidden;
  options.kingBuckets = options.outputBuckets = 8;
  options.factorise = true;
  options.threads = 2;  // two blocks of units, so the shared rows' blocks are checked too
  return options;
}

// Both kings on their a-file corner: every position is in king bucket 0
// from both sides.
std::vector<TrainingRecord> cornerKingRecords(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<TrainingRecord> out;
  while (out.size() < count) {
    std::array<int, 64> board;
    board.fill(-1);
    board[0] = 5;
    board[56] = 11;
    int material = 0;
    for (int i = 0; i < 12; ++i) {
      const int s = 8 + int(rng() % 48), colour = int(rng() % 2), type = int(rng() % 5);
      if (board[s] >= 0) continue;
      board[s] = colour * 6 + type;
      material += (colour == 0 ? 1 : -1) * (type + 1) * 100;
    }
    out.push_back(testing::makeRecord(board, int(rng() % 2), material, material > 0 ? 2 : 0));
  }
  return out;
}

// The shared rows' gradient (the sum over the buckets' rows of an input)
// against central differences of the loss when every bucket's row of that
// input moves together.
TEST(Factoriser, SharedRowsGradientMatchesFiniteDifferences) {
  Trainer trainer(factorisedOptions());
  ASSERT_TRUE(trainer.factorised());
  Network& net = trainer.network();
  for (int i = 0; i < 64 * 8; ++i) net.params[net.layout.outputWeights() + i] *= 8.0f;
  for (int b = 0; b < 8; ++b) net.params[net.layout.outputBias(b)] = 0.3f - 0.1f * b;
  const auto records = testing::syntheticRecords(12, 5);
  const std::vector<float> grad = trainer.gradient(records.data(), int(records.size()));
  ASSERT_EQ(grad.size(), net.params.size() + size_t(Inputs) * 32);
  const float* sharedGrad = grad.data() + net.params.size();

  std::set<int> active;
  std::set<int> kingBuckets;
  for (const auto& r : records) {
    const Sample s = decode(r, net.shape);
    for (int n = 0; n < s.count; ++n) {
      active.insert({s.us[n] % Inputs, s.them[n] % Inputs});
      kingBuckets.insert({s.us[n] / Inputs, s.them[n] / Inputs});
    }
  }
  ASSERT_GT(kingBuckets.size(), 2u);  // the sum runs over several buckets
  const float step = 1e-3f;
  auto moveShared = [&](int f, int i, float by) {
    for (int b = 0; b < 8; ++b) net.params[net.layout.featureWeight(b * Inputs + f, i)] += by;
  };
  double difference = 0, size = 0;
  for (int f : active)
    for (int i = 0; i < 32; ++i) {
      moveShared(f, i, step);
      const double up = trainer.meanLoss(records);
      moveShared(f, i, -2 * step);
      const double down = trainer.meanLoss(records);
      moveShared(f, i, step);
      const double numeric = (up - down) / (2.0 * step);
      const double analytic = sharedGrad[size_t(f) * 32 + i];
      difference += (numeric - analytic) * (numeric - analytic);
      size += numeric * numeric;
    }
  ASSERT_GT(size, 0.0);
  EXPECT_LT(std::sqrt(difference / size), 0.01);
}

// Positions of king bucket 0 alone: without the factoriser the other
// buckets' rows never move; with it each moves by exactly the shared row,
// and the written net holds those sums.
TEST(Factoriser, WhatOneBucketLearnsReachesTheOthersAndTheFile) {
  auto records = cornerKingRecords(2000, 3);
  const int h = 32;
  const Network initial = Trainer(factorisedOptions(h)).network();
  const int unseen = 3;  // the king on d1
  auto rowOf = [&](int f) { return unseen * Inputs + f; };
  const int pawnE4 = 28;  // an own pawn on e4, an input the positions often have

  for (bool factorise : {false, true}) {
    TrainOptions options = factorisedOptions(h);
    options.factorise = factorise;
    options.batchSize = 200;
    options.learningRate = 0.003f;
    Trainer trainer(options);
    trainer.trainEpoch(records, 1);
    const Network& net = trainer.network();
    double moved = 0;
    for (int f = 0; f < Inputs; ++f)
      for (int i = 0; i < h; ++i) {
        const size_t j = net.layout.featureWeight(rowOf(f), i);
        const float change = net.params[j] - initial.params[initial.layout.featureWeight(rowOf(f), i)];
        moved = std::max(moved, double(std::abs(change)));
        if (factorise) {
          ASSERT_NEAR(change, trainer.sharedWeight(f, i), 1e-6f) << f << " " << i;
        }
      }
    if (!factorise) {
      EXPECT_EQ(moved, 0.0);
      continue;
    }
    EXPECT_GT(moved, 0.01);
    EXPECT_NE(trainer.sharedWeight(pawnE4, 0), 0.0f);

    std::string error;
    const auto back = parse(serialise(quantise(net, 400)), error);
    ASSERT_TRUE(back) << error;
    for (int f = 0; f < Inputs; ++f)
      for (int i = 0; i < h; ++i) {
        const float sum =
            initial.params[initial.layout.featureWeight(rowOf(f), i)] + trainer.sharedWeight(f, i);
        ASSERT_NEAR(back->featureWeights[size_t(rowOf(f)) * h + i], sum * format::QA, 0.51)
            << f << " " << i;
      }
    // And the file evaluates as the float sums do, in every bucket.
    const auto everywhere = testing::syntheticRecords(300, 4);
    EXPECT_LT(quantisationError(net, 400, *back, everywhere, everywhere.size()), 4.0);
  }
}

// The sums are what is quantised, so they are what stays within the clip,
// even when the steps are large.
TEST(Factoriser, ClipsTheSums) {
  TrainOptions options = factorisedOptions();
  options.learningRate = 0.3f;
  options.batchSize = 100;
  Trainer trainer(options);
  auto records = testing::syntheticRecords(1000, 6);
  trainer.trainEpoch(records, 1);
  const Network& net = trainer.network();
  int atBound = 0;
  for (size_t j = 0; j < net.layout.featureBias(); ++j) {
    ASSERT_LE(std::abs(net.params[j]), WeightClip);
    atBound += std::abs(net.params[j]) == WeightClip;
  }
  EXPECT_GT(atBound, 0);
}

// A factorised state resumes to the same weights with another thread
// count, and neither kind of run takes the other kind's state.
TEST(Factoriser, StateResumesAndIsNotTakenForAnother) {
  auto records = testing::syntheticRecords(500, 12);
  TrainOptions options = factorisedOptions(64);
  options.batchSize = 100;
  const auto folder = std::filesystem::temp_directory_path();
  const std::string factorisedPath = (folder / "kestrun_factorised_state.bin").string();
  const std::string plainPath = (folder / "kestrun_unfactorised_state.bin").string();
  std::string error;

  Trainer first(options);
  first.trainEpoch(records, 1);
  ASSERT_TRUE(first.saveState(factorisedPath, {1}, error)) << error;
  first.trainEpoch(records, 2);

  options.threads = 4;
  auto again = testing::syntheticRecords(500, 12);
  Trainer second(options);
  second.trainEpoch(again, 1);
  EXPECT_EQ(second.loadState(factorisedPath, error), std::vector<int64_t>{1}) << error;
  second.trainEpoch(again, 2);
  const Network& a = first.network();
  const Network& b = second.network();
  for (int f : {0, 100, 767, 3 * Inputs + 200, 8 * Inputs - 1})
    for (int i : {0, 40, 63})
      EXPECT_NEAR(b.params[b.layout.featureWeight(f, i)], a.params[a.layout.featureWeight(f, i)],
                  1e-5f);
  for (int f : {0, 300, 767})
    for (int i : {0, 17, 63}) EXPECT_NEAR(second.sharedWeight(f, i), first.sharedWeight(f, i), 1e-5f);

  options.factorise = false;
  Trainer plain(options);
  ASSERT_TRUE(plain.saveState(plainPath, {1}, error)) << error;
  const struct {
    bool factorise;
    const std::string& path;
  } mismatches[] = {{false, factorisedPath}, {true, plainPath}};
  for (const auto& m : mismatches) {
    options.factorise = m.factorise;
    Trainer other(options);
    error.clear();
    EXPECT_TRUE(other.loadState(m.path, error).empty()) << m.factorise;
    EXPECT_NE(error.find("factorised"), std::string::npos) << error;
  }
  std::remove(factorisedPath.c_str());
  std::remove(plainPath.c_str());
}

// With one king bucket there is nothing to share.
TEST(Factoriser, OneKingBucketIsThePlainNet) {
  TrainOptions options;
  options.hidden = 32;
  options.factorise = true;
  EXPECT_FALSE(Trainer(options).factorised());
}

}  // namespace
}  // namespace kestrun::train
