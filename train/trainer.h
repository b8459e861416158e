// Mini-batch training of the float network with Adam. The threads split
// the hidden units, not the positions: each owns a slice of the units (its
// columns of the first layer, their biases and output weights) for the
// whole batch, so its weights and gradients stay in its own cache, no
// gradients are summed across threads, and each applies the optimiser to
// what it owns. Only the output needs the slices together: every thread
// adds its part of each position's output, and the positions' output
// gradients are then computed once for all.
//
// With factorise, a king bucket's row of an input is its own row plus one
// that all buckets share, so that what they have in common is learnt from
// every position. The network keeps the sums (what forward, the gradient
// and quantisation use, unchanged), and the trainer keeps the shared rows
// apart: a sum's gradient is its own row's, a shared row's is the sum of
// its buckets' rows' gradients, and the Adam step moves each sum by both
// steps. The file and the engine never see the shared rows.
//
// The first layer's Adam step is dense: a batch of thousands of positions
// touches most of its rows anyway. With 8 king buckets (8 times the rows)
// a 512-unit net still trained as fast as the plain one of the same width,
// and a batch four times larger gained nothing, so the step is not what
// costs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "train/network.h"
#include "train/record.h"
#include "train/worker_pool.h"

namespace kestrun::train {

struct TrainOptions {
  int hidden = 256;
  int kingBuckets = 1;    // a preset of makeShape
  int outputBuckets = 1;
  // Gives every input of a king bucket a second row, shared by all king
  // buckets and learnt from all the data (see Trainer); with one king
  // bucket it changes nothing and is ignored.
  bool factorise = false;
  int threads = 1;
  int batchSize = 16384;
  uint64_t seed = 1;
  float learningRate = 0.001f;
  float learningRateDecay = 0.3f;  // the factor applied every learningRateStep epochs
  int learningRateStep = 6;        // 0: a constant rate
  LossSettings loss;
};

struct EpochStats {
  double trainingLoss = 0;
  double seconds = 0;  // shuffling and training
  long long positions = 0;
};

// Moves a seeded share of the records (after a shuffle) into the returned
// validation set; at least one record stays for training.
std::vector<TrainingRecord> splitValidation(std::vector<TrainingRecord>& records, double fraction,
                                            uint64_t seed);

// Fisher-Yates over the whole set, reproducible from the seed.
void shuffleRecords(std::vector<TrainingRecord>& records, uint64_t seed);

class Trainer {
 public:
  explicit Trainer(const TrainOptions& options);

  // One pass over the records, shuffled first with a seed drawn from the
  // options' seed and the epoch (numbered from 1).
  EpochStats trainEpoch(std::vector<TrainingRecord>& records, int epoch);
  // One Adam step on a batch at the given rate and result weight; returns
  // the sum of the positions' losses.
  double trainBatch(const TrainingRecord* batch, int count, float rate, float lambda);
  double meanLoss(const std::vector<TrainingRecord>& records);
  double meanLoss(const std::vector<TrainingRecord>& records, float lambda);
  float learningRate(int epoch) const;

  Network& network() { return net; }
  const Network& network() const { return net; }
  const TrainOptions& options() const { return settings; }

  // The gradient of the batch's mean loss, laid out as the parameters, as
  // the next step would apply it, then when factorised the shared rows'
  // ([768][hidden]); for the tests.
  std::vector<float> gradient(const TrainingRecord* batch, int count);

  bool factorised() const { return !shared.empty(); }
  // The shared row's weight of an input (0 to 767) for a unit.
  float sharedWeight(int input, int unit) const { return shared[sharedIndex(input, unit)]; }

  // The float state (weights, Adam's moments, step count) for resuming,
  // with the caller's position (an epoch, or the stream's counters) as
  // `progress`.
  bool saveState(const std::string& path, const std::vector<int64_t>& progress,
                 std::string& error) const;
  // The progress saved with the state, or empty with error set.
  std::vector<int64_t> loadState(const std::string& path, std::string& error);
  long long stepCount() const { return steps; }

 private:
  // Computes the batch's gradient and, unless rate is negative, applies
  // it (clearing grad); returns the sum of the losses.
  double computeGradient(const TrainingRecord* batch, int count, float rate, float lambda);
  void applyAdam(int thread, float rate);
  std::pair<int, int> columns(int thread) const;
  void applyFactorisedAdam(int thread, float rate);
  // The shared rows are blocked as the first layer is, one block a thread.
  size_t sharedIndex(int input, int unit) const {
    const int w = net.layout.block;
    return size_t(unit / w) * format::InputsPerBucket * w + size_t(input) * w + unit % w;
  }
  // The shared rows, or their moments, in file order [768][hidden] and back.
  std::vector<float> sharedInFileOrder(const Floats& v) const;
  void sharedFromFileOrder(const std::vector<float>& from, Floats& v) const;

  TrainOptions settings;
  Network net;
  WorkerPool pool;
  Floats grad;  // laid out as the parameters
  Floats moment1, moment2;
  Floats shared, sharedMoment1, sharedMoment2;  // empty unless factorised
  long long steps = 0;

  // Work space for one batch.
  std::vector<Sample> samples;
  std::vector<std::vector<float>> partial;      // [thread][position]: its units' share of the output
  std::vector<std::vector<float>> accumulators; // [thread][position][2][its units]
  std::vector<float> outputGradient;            // [position]
  std::vector<double> threadLoss;
  std::vector<std::vector<double>> threadBiasGradient;  // [thread][output bucket]
  std::vector<Scratch> scratch;
  std::vector<std::vector<float>> sharedStep;  // [thread][its shared rows]
};

}  // namespace kestrun::train
