// The quantised net against the float net it came from, and against the
// engine's own reading and evaluation of the file the trainer writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "datagen/training_record.h"
#include "nnue/evaluator.h"
#include "nnue/network.h"
#include "test_tables.h"
#include "train/net_file.h"
#include "train/synthetic.h"
#include "train/trainer.h"

namespace kestrun::train {
namespace {

// A net trained a little on material: its output weights are a few
// hundredths, as a real net's are, which is where rounding them to 1/QB
// alone went wrong.
const Network& trainedNet(int buckets = 1) {
  static std::map<int, Network> nets;
  if (nets.count(buckets)) return nets.at(buckets);
  const Network net = [buckets] {
    auto records = testing::syntheticRecords(8000, 21);
    TrainOptions options;
    options.hidden = buckets == 1 ? 256 : 64;
    options.kingBuckets = options.outputBuckets = buckets;
    options.threads = 2;
    options.batchSize = 256;
    options.learningRate = 0.003f;
    Trainer trainer(options);
    for (int epoch = 1; epoch <= 3; ++epoch) trainer.trainEpoch(records, epoch);
    return trainer.network();
  }();
  return nets.emplace(buckets, net).first->second;
}

TEST(Quantisation, QuantisedNetFollowsTheFloatNet) {
  const auto records = testing::syntheticRecords(500, 22);
  Network zero = trainedNet();
  for (int i = 0; i < 2 * zero.layout.hidden; ++i) zero.params[zero.layout.outputWeights() + i] = 0;
  zero.params[zero.layout.outputBias()] = 0.5f;
  const struct {
    const char* what;
    const Network& net;
    double bound;  // cp
    bool weights;
  } cases[] = {
      // Most of what is left is the first layer's rounding to 1/QA.
      {"trained", trainedNet(), 4.0, true},
      {"trained with 8 king and 8 output buckets", trainedNet(8), 4.0, true},
      // The header's scale falls to 1 and the bias still counts 200 cp.
      {"no output weights, only the bias", zero, 1.0, false},
  };
  for (const auto& c : cases) {
    const QuantisedNet q = quantise(c.net, 400);
    EXPECT_LT(quantisationError(c.net, 400, q, records, records.size()), c.bound) << c.what;
    // The engine's vector product needs every output weight in a byte's
    // range; the largest should use most of it.
    int largest = 0;
    for (int16_t w : q.outputWeights) largest = std::max(largest, std::abs(int(w)));
    EXPECT_LE(largest, 127) << c.what;
    if (c.weights) {
      EXPECT_GT(largest, 100) << c.what;
    }
    EXPECT_GE(q.scale, 1) << c.what;
    EXPECT_LE(q.scale, 400) << c.what;
  }
}

// The file the trainer writes, read by the engine's reader and evaluated
// by its reference path, gives the trainer's integer evaluation exactly.
TEST(Quantisation, EngineEvaluatesTheWrittenNetAsTheTrainerDoes) {
  initProgramTables();
  const std::vector<uint8_t> bytes = serialise(quantise(trainedNet(), 400), nnue::format::Version1);
  nnue::Network engineNet;
  std::string problem;
  ASSERT_TRUE(engineNet.read(bytes.data(), bytes.size(), problem)) << problem;
  const auto trainerNet = parse(bytes, problem);
  ASSERT_TRUE(trainerNet) << problem;

  int compared = 0, nonZero = 0;
  for (const TrainingRecord& ours : testing::syntheticRecords(800, 23)) {
    uint8_t raw[RecordBytes];
    std::memcpy(raw, &ours, RecordBytes);
    Position pos;
    // Random placements: some leave the side not to move in check.
    if (!recordPosition(unpackRecord(raw), pos)) continue;
    const int trainer = evaluate(*trainerNet, decode(ours, trainerNet->shape));
    ASSERT_EQ(nnue::referenceEvaluate(engineNet, pos), trainer) << pos.toFen();
    ++compared;
    nonZero += trainer != 0;
  }
  EXPECT_GT(compared, 200);
  EXPECT_GT(nonZero, compared / 2);
}

}  // namespace
}  // namespace kestrun::train
