/*
 * Checks that shuffling and splitting lose no records, that the gradient doesn't depend on the
 * thread count, that training lowers the loss, and that a saved state continues its run. The data
 * comes from syntheticRecords with fixed seeds, so the same count and seed give an equal set
 * again. The gradient is compared with backward run one position at a time, and the resumed
 * trainer with one that never stopped.
 */
#include "train/trainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "train/synthetic.h"

namespace kestrun::train {
namespace {

bool sameRecord(const TrainingRecord& a, const TrainingRecord& b) {
  return a.occupied == b.occupied && a.pieces == b.pieces && a.score == b.score &&
         a.result == b.result && a.flags == b.flags;
}

// A key stands for a record by its occupancy and score, the score mixed into the top 16 bits. A
// list of keys shows the order of a set, and a sorted list its content.
std::vector<uint64_t> keys(const std::vector<TrainingRecord>& records) {
  std::vector<uint64_t> v;
  for (const auto& r : records) v.push_back(r.occupied ^ uint64_t(uint16_t(r.score)) << 48);
  return v;
}

TEST(Trainer, ShuffleIsASeededPermutation) {
  const auto original = testing::syntheticRecords(1000, 1);
  auto a = original, b = original, c = original;
  shuffleRecords(a, 7);
  shuffleRecords(b, 7);
  shuffleRecords(c, 8);
  EXPECT_EQ(keys(a), keys(b));
  EXPECT_NE(keys(a), keys(c));
  // Sorting removes the order, so equal lists mean that no key was lost or repeated.
  auto sortedA = keys(a), sortedOriginal = keys(original);
  std::sort(sortedA.begin(), sortedA.end());
  std::sort(sortedOriginal.begin(), sortedOriginal.end());
  EXPECT_EQ(sortedA, sortedOriginal);
  // Few records stay in place: the shuffle reaches the whole set.
  int unmoved = 0;
  // A fair shuffle leaves about one record in place on average, whatever the size of the set.
  for (size_t i = 0; i < a.size(); ++i) unmoved += sameRecord(a[i], original[i]);
  EXPECT_LT(unmoved, 10);
}

TEST(Trainer, ValidationSplitKeepsRecordsApart) {
  const struct {
    size_t records;
    double fraction;
    size_t validation;
  } cases[] = {{1000, 0.01, 10}, {1000, 0.0, 0}, {3, 0.9, 2}, {1, 0.5, 0}};
  // splitValidation takes its records out of the set it is given, so the two sizes must add up to
  // the first one. Shares round down: 3 * 0.9 = 2.7 gives 2, and 1 * 0.5 gives 0, which leaves the
  // only record for training.
  for (const auto& c : cases) {
    auto records = testing::syntheticRecords(c.records, 2);
    const auto validation = splitValidation(records, c.fraction, 3);
    EXPECT_EQ(validation.size(), c.validation) << c.records << " " << c.fraction;
    EXPECT_EQ(records.size() + validation.size(), c.records);
  }
}

// The threads split the hidden units between them; whatever the split, the
// gradient must be the single-position one summed over the batch.
TEST(Trainer, BatchGradientIsTheSumOfThePositionsGradients) {
  const auto batch = testing::syntheticRecords(50, 4);
  // Three threads can't share 64 hidden units evenly, so uneven blocks are covered too.
  for (int threads : {1, 3, 4, -4}) {
    TrainOptions options;
    options.hidden = 64;
    options.threads = std::abs(threads);
    // Negative: the bucketed net, whose output weights each thread splits
    // by bucket too.
    if (threads < 0) options.kingBuckets = options.outputBuckets = 8;
    Trainer trainer(options);
    const Network& net = trainer.network();
    std::vector<float> expected(net.params.size(), 0.0f);
    Scratch scratch(64);
    for (const auto& r : batch)
      backward(net, decode(r, net.shape), options.loss, 1.0f / 50, expected.data(), scratch);
    const std::vector<float> actual = trainer.gradient(batch.data(), int(batch.size()));
    ASSERT_EQ(actual.size(), expected.size());
    double worst = 0, largest = 0;
    for (size_t j = 0; j < actual.size(); ++j) {
      worst = std::max(worst, double(std::abs(actual[j] - expected[j])));
      largest = std::max(largest, double(std::abs(expected[j])));
    }
    // Threads add floats in another order, so the match is close, not exact, and is measured
    // against the largest gradient.
    EXPECT_LT(worst, 1e-4 * largest) << threads << " threads";
  }
}

TEST(Trainer, TrainingLowersTheValidationLoss) {
  auto records = testing::syntheticRecords(6000, 10);
  const auto validation = splitValidation(records, 0.1, 1);
  TrainOptions options;
  options.hidden = 32;
  options.threads = 2;
  options.batchSize = 128;
  options.learningRate = 0.003f;
  Trainer trainer(options);
  const double before = trainer.meanLoss(validation);
  for (int epoch = 1; epoch <= 3; ++epoch) trainer.trainEpoch(records, epoch);
  const double after = trainer.meanLoss(validation);
  EXPECT_LT(after, 0.5 * before) << before << " -> " << after;
  // A weight whose input the validation set doesn't use can't show in the loss, so each one is
  // tested.
  for (float p : trainer.network().params) ASSERT_TRUE(std::isfinite(p));
}

TEST(Trainer, StateResumesExactly) {
  auto records = testing::syntheticRecords(500, 12);
  TrainOptions options;
  options.hidden = 64;
  options.threads = 2;
  options.batchSize = 100;
  const std::string path =
      (std::filesystem::temp_directory_path() / "kestrun_train_state.bin").string();
  Trainer first(options);
  first.trainEpoch(records, 1);
  std::string error;
  ASSERT_TRUE(first.saveState(path, {1}, error)) << error;
  // Runs on past its save to become the reference for the resumed trainer.
  first.trainEpoch(records, 2);

  // Another thread count lays the first layer out in other blocks.
  options.threads = 4;
  auto again = testing::syntheticRecords(500, 12);
  Trainer second(options);
  second.trainEpoch(again, 1);  // the same shuffles before the resumed epoch
  EXPECT_EQ(second.loadState(path, error), std::vector<int64_t>{1}) << error;
  second.trainEpoch(again, 2);
  // Looked up through each network's own layout, since the same weight can have another index when
  // the thread count differs.
  for (int f : {0, 100, 767})
    for (int i : {0, 40, 63})
      EXPECT_NEAR(second.network().params[second.network().layout.featureWeight(f, i)],
                  first.network().params[first.network().layout.featureWeight(f, i)], 1e-5f);
  EXPECT_NEAR(second.network().outputBias(), first.network().outputBias(), 1e-5f);

  options.hidden = 32;
  Trainer other(options);
  // loadState reports failure as an empty list, so a state is saved with at least one value, as
  // {1} above.
  EXPECT_TRUE(other.loadState(path, error).empty());
  EXPECT_NE(error.find("hidden"), std::string::npos);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kestrun::train
