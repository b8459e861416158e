/*
 * Trains the net with Adam on several threads. The hidden units are split into blocks of columns,
 * and within a batch only the thread owning a block touches its weights, gradients and moments, so
 * the passes need no locks. trainBatch works out the corrected rate and hands over to
 * computeGradient, which runs four phases on the pool: decoding, forward, loss, and backward with
 * the optimiser's step. grad is expected to be zero between calls. The state routines convert the
 * blocked arrays to an order that does not depend on the blocks.
 */
#include "train/trainer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

namespace kestrun::train {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A uniform index in [0, bound) without modulo bias worth speaking of.
uint64_t below(std::mt19937_64& rng, uint64_t bound) {
  // The high half of the 128-bit product is always under bound: a draw of 2^63, half the range,
  // with bound 10 gives 5.
  return uint64_t((unsigned __int128)rng() * bound >> 64);
}

// The part [begin, end) of n items that worker i of count takes, in blocks
// of 16 floats so that no two threads write the same cache line.
std::pair<size_t, size_t> slice(size_t n, int i, int count, size_t block = 1) {
  // One worker's end is the next one's begin, so the slices cover n without overlap: 10 items
  // among 4 workers with block 1 give 0-2, 2-5, 5-7 and 7-10, ends excluded.
  const size_t blocks = (n + block - 1) / block;
  const size_t begin = std::min(n, blocks * i / count * block);
  const size_t end = std::min(n, blocks * (i + 1) / count * block);
  return {begin, end};
}

constexpr float Beta1 = 0.9f, Beta2 = 0.999f, Epsilon = 1e-8f;
constexpr char StateMagic[8] = {'K', 'S', 'T', 'R', 'S', 'T', 'A', 'T'};
// A factorised run's state has the shared rows and their moments after the
// rest: another magic, so that neither kind of run takes the other's state
// (and states written before the factoriser still load).
constexpr char FactorisedStateMagic[8] = {'K', 'S', 'T', 'R', 'S', 'T', 'F', 'A'};

}  // namespace

// A Fisher-Yates shuffle from the back, fixed by the seed and the order the records come in.
void shuffleRecords(std::vector<TrainingRecord>& records, uint64_t seed) {
  std::mt19937_64 rng(seed);
  // The swaps' partners are drawn a few steps ahead and prefetched: the set
  // is far larger than the caches, so each swap would otherwise wait on
  // memory.
  constexpr size_t Ahead = 16;
  const size_t n = records.size();
  // With no records, n - 1 below would wrap around.
  if (n < 2) return;
  size_t partner[Ahead];
  size_t drawn = n;  // partner for i is partner[i % Ahead], drawn for i >= drawn
  // Index drawn itself is a possible partner, hence the + 1; without it no record could stay where
  // it is.
  auto draw = [&] {
    --drawn;
    partner[drawn % Ahead] = below(rng, drawn + 1);
    __builtin_prefetch(&records[partner[drawn % Ahead]], 1);
  };
  // Fills the window of 16 partners; after that each swap frees one slot for the next draw. With
  // 100 records, once 99 is swapped the partner for 83 goes into the same slot, 3. Index 0 needs
  // no partner, so drawing stops at 1.
  for (size_t k = 0; k < Ahead && drawn > 1; ++k) draw();
  for (size_t i = n - 1; i > 0; --i) {
    std::swap(records[i], records[partner[i % Ahead]]);
    if (drawn > 1) draw();
  }
}

// The validation records are the tail of the shuffled set and are removed from records, which
// stays shuffled. A fraction of 0.25 of 10 records rounds 2.5 up to 3.
std::vector<TrainingRecord> splitValidation(std::vector<TrainingRecord>& records, double fraction,
                                            uint64_t seed) {
  shuffleRecords(records, seed ^ 0x5eed5eed5eedULL);
  size_t count = size_t(std::llround(double(records.size()) * std::clamp(fraction, 0.0, 1.0)));
  // At least one record is left for training, even at a fraction of 1.
  if (count >= records.size()) count = records.empty() ? 0 : records.size() - 1;
  std::vector<TrainingRecord> validation(records.end() - ptrdiff_t(count), records.end());
  records.resize(records.size() - count);
  return validation;
}

// As many blocks as threads, as far as the hidden size splits into equal
// blocks of whole cache lines; threads beyond them only decode and score.
int blockSize(int hidden, int threads) {
  // With hidden 512 and 6 threads there are 32 lines of 16 floats; 4 is the largest count up to 6
  // that divides them, giving blocks of 128 and two threads without columns. Under 16 units the
  // loop never runs and one block holds them all.
  int blocks = 1;
  for (int n = 1; n <= threads && n <= hidden / 16; ++n)
    if ((hidden / 16) % n == 0) blocks = n;
  return hidden / blocks;
}

namespace {

format::Shape shapeOf(const TrainOptions& options) {
  format::Shape shape;
  // An unknown preset is the command line's to refuse; here it is the plain shape.
  if (!makeShape(options.kingBuckets, options.outputBuckets, options.hidden, shape))
    shape = plainShape(options.hidden);
  return shape;
}

}  // namespace

Trainer::Trainer(const TrainOptions& options)
    : settings(options), net(shapeOf(options), blockSize(options.hidden, options.threads)),
      pool(options.threads) {
  net.randomise(options.seed);
  grad.assign(net.params.size(), 0.0f);
  moment1.assign(net.params.size(), 0.0f);
  moment2.assign(net.params.size(), 0.0f);
  // The shared rows start at zero because net.params holds each bucket's weights with the shared
  // row already added in, so the random weights are the right sums as they are. With one king
  // bucket there is nothing to share.
  if (options.factorise && net.shape.kingBuckets > 1)
    for (Floats* v : {&shared, &sharedMoment1, &sharedMoment2})
      v->assign(size_t(format::InputsPerBucket) * options.hidden, 0.0f);
  partial.resize(pool.size());
  accumulators.resize(pool.size());
  threadLoss.assign(pool.size(), 0.0);
  threadBiasGradient.assign(pool.size(), std::vector<double>(net.layout.outputBuckets));
  scratch.assign(pool.size(), Scratch(options.hidden));
  sharedStep.resize(pool.size());
}

// Epochs count from 1: with a learningRateStep of 6, epochs 1 to 6 use the full rate and epoch 7
// the first decayed one.
float Trainer::learningRate(int epoch) const {
  if (settings.learningRateStep <= 0) return settings.learningRate;
  return settings.learningRate *
         std::pow(settings.learningRateDecay, float((epoch - 1) / settings.learningRateStep));
}

std::pair<int, int> Trainer::columns(int thread) const {
  if (thread >= net.layout.blocks()) return {0, 0};
  return {thread * net.layout.block, (thread + 1) * net.layout.block};
}

namespace {

inline float activate(float x) {
  const float c = std::clamp(x, 0.0f, 1.0f);
  return c * c;
}

}  // namespace

// Returns the sum of the losses, not the mean, while the gradients are those of the mean. A
// negative rate leaves them in grad and skips the optimiser; otherwise applyAdam uses and clears
// them. Since the weights' gradients are added to what grad holds, it must be zero on entry. Each
// phase reads what other threads wrote in the one before, so pool.run must not return until every
// thread is done.
double Trainer::computeGradient(const TrainingRecord* batch, int count, float rate,
                                float lambda) {
  const int threads = pool.size();
  const int h = net.layout.hidden;
  // These only grow; a smaller batch uses the front of them. partial is zeroed because threads
  // without columns never write theirs, yet the loss phase adds up all of them.
  if (int(samples.size()) < count) {
    samples.resize(count);
    outputGradient.resize(count);
    for (int t = 0; t < threads; ++t) {
      const auto [c0, c1] = columns(t);
      partial[t].assign(count, 0.0f);
      accumulators[t].resize(size_t(count) * 2 * (c1 - c0));
    }
  }
  const float k = settings.loss.scale / SigmoidCentipawns;
  const float weight = 1.0f / float(count);
  const LossSettings loss{lambda, settings.loss.scale};
  const int buckets = net.layout.outputBuckets;

  pool.run([&](int t) {
    const auto [begin, end] = slice(size_t(count), t, threads);
    for (size_t i = begin; i < end; ++i) samples[i] = decode(batch[i], net.shape);
  });

  // Each thread's units: accumulators and their share of every output.
  pool.run([&](int t) {
    const auto [c0, c1] = columns(t);
    const int w = c1 - c0;
    if (w == 0) return;
    const float* weights = net.featureWeights() + net.layout.blockWeights(t);
    const float* __restrict bias = net.featureBias() + c0;
    for (int i = 0; i < count; ++i) {
      const Sample& s = samples[i];
      const float* __restrict ownUs = net.outputWeights(s.bucket) + c0;
      const float* __restrict ownThem = ownUs + h;
      float* __restrict us = accumulators[t].data() + size_t(i) * 2 * w;
      float* __restrict them = us + w;
      // Both perspectives start from the same bias. The accumulators are kept for the whole batch,
      // since the backward phase reads them again.
      for (int c = 0; c < w; ++c) us[c] = them[c] = bias[c];
      for (int n = 0; n < s.count; ++n) {
        const float* __restrict x = weights + s.us[n] * w;
        const float* __restrict y = weights + s.them[n] * w;
        for (int c = 0; c < w; ++c) {
          us[c] += x[c];
          them[c] += y[c];
        }
      }
      float sum = 0.0f;
      for (int c = 0; c < w; ++c) sum += activate(us[c]) * ownUs[c] + activate(them[c]) * ownThem[c];
      partial[t][i] = sum;
    }
  });

  pool.run([&](int t) {
    const auto [begin, end] = slice(size_t(count), t, threads);
    double lossSum = 0;
    std::vector<double>& biasGradient = threadBiasGradient[t];
    std::fill(biasGradient.begin(), biasGradient.end(), 0.0);
    for (size_t i = begin; i < end; ++i) {
      const int bucket = samples[i].bucket;
      float out = net.outputBias(bucket);
      for (int u = 0; u < threads; ++u) out += partial[u][i];
      const float p = sigmoid(out * k);
      const float d = p - target(samples[i], loss);
      // The derivative of weight * d * d through the sigmoid. With p 0.75, target 0.5, k 1 and one
      // record it is 2 * 0.25 * 0.75 * 0.25 = 0.09375.
      const float g = weight * 2.0f * d * p * (1.0f - p) * k;
      outputGradient[i] = g;
      lossSum += d * d;
      // The output biases belong to no block, so each thread sums its own records' share here and
      // thread 0 merges them.
      biasGradient[bucket] += g;
    }
    threadLoss[t] = lossSum;
  });

  // Each thread's units again, backwards, into the gradients it owns, and
  // the optimiser's step on them.
  pool.run([&](int t) {
    // This must come before thread 0's applyAdam, which steps the output biases from grad.
    if (t == 0)
      for (int b = 0; b < buckets; ++b) {
        double biasGradient = 0;
        for (int u = 0; u < threads; ++u) biasGradient += threadBiasGradient[u][b];
        grad[net.layout.outputBias(b)] = float(biasGradient);
      }
    const auto [c0, c1] = columns(t);
    const int w = c1 - c0;
    if (w == 0) {
      if (rate >= 0) applyAdam(t, rate);
      return;
    }
    float* gradWeights = grad.data() + net.layout.blockWeights(t);
    float* __restrict gradBias = grad.data() + net.layout.featureBias() + c0;
    float* __restrict dUs = scratch[t].gradUs.data();
    float* __restrict dThem = scratch[t].gradThem.data();
    for (int i = 0; i < count; ++i) {
      const float g = outputGradient[i];
      if (g == 0.0f) continue;
      const Sample& s = samples[i];
      float* __restrict gradUs = grad.data() + net.layout.outputWeights(s.bucket) + c0;
      float* __restrict gradThem = gradUs + h;
      const float* __restrict ownUs = net.outputWeights(s.bucket) + c0;
      const float* __restrict ownThem = ownUs + h;
      const float* __restrict us = accumulators[t].data() + size_t(i) * 2 * w;
      const float* __restrict them = us + w;
      for (int c = 0; c < w; ++c) {
        const float cu = std::clamp(us[c], 0.0f, 1.0f), ct = std::clamp(them[c], 0.0f, 1.0f);
        gradUs[c] += g * cu * cu;
        gradThem[c] += g * ct * ct;
        // Above the range cu is 1 but the slope is zero.
        dUs[c] = us[c] < 1.0f ? g * ownUs[c] * 2.0f * cu : 0.0f;
        dThem[c] = them[c] < 1.0f ? g * ownThem[c] * 2.0f * ct : 0.0f;
        // One bias feeds both perspectives, so it takes both slopes.
        gradBias[c] += dUs[c] + dThem[c];
      }
      for (int n = 0; n < s.count; ++n) {
        float* __restrict x = gradWeights + s.us[n] * w;
        float* __restrict y = gradWeights + s.them[n] * w;
        for (int c = 0; c < w; ++c) {
          x[c] += dUs[c];
          y[c] += dThem[c];
        }
      }
    }
    // Other threads may still be going backwards, but they read and write only their own columns,
    // so the weights stepped here are not ones they need.
    if (rate >= 0) applyAdam(t, rate);
  });

  double lossSum = 0;
  for (int t = 0; t < threads; ++t) lossSum += threadLoss[t];
  return lossSum;
}

// The gradient of the batch's mean loss with no step taken, in the net's own layout, followed when
// factorised by the shared rows. A shared weight is part of every bucket's sum, so its gradient is
// the total over the buckets.
std::vector<float> Trainer::gradient(const TrainingRecord* batch, int count) {
  computeGradient(batch, count, -1.0f, settings.loss.lambda);
  std::vector<float> result(grad.begin(), grad.end());
  if (factorised()) {
    const int h = net.layout.hidden;
    for (int f = 0; f < format::InputsPerBucket; ++f)
      for (int i = 0; i < h; ++i) {
        float sum = 0.0f;
        for (int b = 0; b < net.shape.kingBuckets; ++b)
          sum += grad[net.layout.featureWeight(b * format::InputsPerBucket + f, i)];
        result.push_back(sum);
      }
  }
  // computeGradient adds to grad, so leftovers would leak into the next batch.
  std::fill(grad.begin(), grad.end(), 0.0f);
  return result;
}

// File order is row by row with the hidden units in sequence, whatever the blocks;
// sharedFromFileOrder is the inverse.
std::vector<float> Trainer::sharedInFileOrder(const Floats& v) const {
  const int h = net.layout.hidden;
  std::vector<float> out(size_t(format::InputsPerBucket) * h);
  for (int f = 0; f < format::InputsPerBucket; ++f)
    for (int i = 0; i < h; ++i) out[size_t(f) * h + i] = v[sharedIndex(f, i)];
  return out;
}

void Trainer::sharedFromFileOrder(const std::vector<float>& from, Floats& v) const {
  const int h = net.layout.hidden;
  for (int f = 0; f < format::InputsPerBucket; ++f)
    for (int i = 0; i < h; ++i) v[sharedIndex(f, i)] = from[size_t(f) * h + i];
}

// Adam on the thread's block of the first layer when factorised: the
// shared rows' step (from the sum of each input's buckets' gradients), and
// then each bucket's sums moved by their own step and the shared row's.
// The sum is clipped, not its parts, since the sum is what is quantised.
// Each pass walks its rows in order: interleaving the eight buckets' rows
// cost several per cent of the whole training's speed.
void Trainer::applyFactorisedAdam(int thread, float rate) {
  const auto [c0, c1] = columns(thread);
  const size_t n = size_t(format::InputsPerBucket) * (c1 - c0);  // one king bucket's rows
  float* __restrict p = net.params.data() + net.layout.blockWeights(thread);
  float* __restrict m = moment1.data() + net.layout.blockWeights(thread);
  float* __restrict v = moment2.data() + net.layout.blockWeights(thread);
  float* __restrict g = grad.data() + net.layout.blockWeights(thread);
  // The shared rows are blocked like one king bucket's, so an offset below n means the same input
  // and unit in both.
  float* __restrict sp = shared.data() + sharedIndex(0, c0);
  float* __restrict sm = sharedMoment1.data() + sharedIndex(0, c0);
  float* __restrict sv = sharedMoment2.data() + sharedIndex(0, c0);
  std::vector<float>& buffer = sharedStep[thread];
  buffer.assign(n, 0.0f);
  float* __restrict step = buffer.data();
  // step first gathers the shared gradient, and the next loop overwrites it with the distance each
  // shared weight moved.
  for (int b = 0; b < net.shape.kingBuckets; ++b)
    for (size_t j = 0; j < n; ++j) step[j] += g[b * n + j];
  for (size_t j = 0; j < n; ++j) {
    sm[j] = Beta1 * sm[j] + (1.0f - Beta1) * step[j];
    sv[j] = Beta2 * sv[j] + (1.0f - Beta2) * step[j] * step[j];
    const float next = sp[j] - rate * sm[j] / (std::sqrt(sv[j]) + Epsilon);
    step[j] = next - sp[j];
    sp[j] = next;
  }
  // A sum of 0.50 whose own step is -0.01 and whose shared row moved by -0.02 becomes 0.47. The
  // shared weights are not clipped, and g is cleared only here, after the first loop has summed
  // it.
  for (int b = 0; b < net.shape.kingBuckets; ++b)
    for (size_t i = 0; i < n; ++i) {
      const size_t j = b * n + i;
      m[j] = Beta1 * m[j] + (1.0f - Beta1) * g[j];
      v[j] = Beta2 * v[j] + (1.0f - Beta2) * g[j] * g[j];
      g[j] = 0.0f;
      const float next = p[j] - rate * m[j] / (std::sqrt(v[j]) + Epsilon) + step[i];
      p[j] = std::clamp(next, -WeightClip, WeightClip);
    }
}

// Adam on the thread's own parameters, clipped, their gradients cleared.
void Trainer::applyAdam(int thread, float rate) {
  float* __restrict p = net.params.data();
  float* __restrict m = moment1.data();
  float* __restrict v = moment2.data();
  float* __restrict g = grad.data();
  // The moments take in g before it is cleared; bounded is false only for the output biases.
  auto update = [&](size_t begin, size_t end, bool bounded) {
    for (size_t j = begin; j < end; ++j) {
      m[j] = Beta1 * m[j] + (1.0f - Beta1) * g[j];
      v[j] = Beta2 * v[j] + (1.0f - Beta2) * g[j] * g[j];
      g[j] = 0.0f;
      const float next = p[j] - rate * m[j] / (std::sqrt(v[j]) + Epsilon);
      p[j] = bounded ? std::clamp(next, -WeightClip, WeightClip) : next;
    }
  };
  const auto [c0, c1] = columns(thread);
  const size_t h = size_t(net.layout.hidden);
  if (c1 > c0) {
    if (factorised())
      applyFactorisedAdam(thread, rate);
    else
      update(net.layout.blockWeights(thread), net.layout.blockWeights(thread + 1), true);
    update(net.layout.featureBias() + c0, net.layout.featureBias() + c1, true);
    for (int b = 0; b < net.layout.outputBuckets; ++b)
      for (size_t base : {net.layout.outputWeights(b), net.layout.outputWeights(b) + h})
        update(base + c0, base + c1, true);
  }
  if (thread == 0)
    update(net.layout.outputBias(), net.layout.outputBias(net.layout.outputBuckets), false);
}

// Records are shuffled in place, so an epoch's order depends on the shuffles before it as well as
// on the seed and epoch. The last batch may be short; its gradient is averaged over its own count.
EpochStats Trainer::trainEpoch(std::vector<TrainingRecord>& records, int epoch) {
  EpochStats stats;
  const auto start = Clock::now();
  shuffleRecords(records, settings.seed * 1000003ULL + uint64_t(epoch));
  const float rate = learningRate(epoch);
  const size_t batch = size_t(std::max(1, settings.batchSize));
  for (size_t begin = 0; begin < records.size(); begin += batch) {
    const int count = int(std::min(batch, records.size() - begin));
    stats.trainingLoss += trainBatch(records.data() + begin, count, rate, settings.loss.lambda);
  }
  stats.positions = (long long)records.size();
  stats.trainingLoss /= std::max<double>(1.0, double(records.size()));
  stats.seconds = secondsSince(start);
  return stats;
}

// Adam's bias correction is folded into the rate, so that the loops over the weights need not do
// it. At step 1 the factor is sqrt(0.001) / 0.1, about 0.316, which makes a weight's first move
// about rate for all but tiny gradients.
double Trainer::trainBatch(const TrainingRecord* batch, int count, float rate, float lambda) {
  // Counted before use: at 0 the divisor below would be zero.
  ++steps;
  const float corrected = rate * std::sqrt(1.0f - std::pow(Beta2, float(steps))) /
                          (1.0f - std::pow(Beta1, float(steps)));
  return computeGradient(batch, count, corrected, lambda);
}

double Trainer::meanLoss(const std::vector<TrainingRecord>& records) {
  return meanLoss(records, settings.loss.lambda);
}

double Trainer::meanLoss(const std::vector<TrainingRecord>& records, float lambda) {
  if (records.empty()) return 0;
  const LossSettings lossSettings{lambda, settings.loss.scale};
  const int threads = pool.size();
  // threadLoss and scratch are also computeGradient's, so this must not run while a batch is being
  // trained.
  pool.run([&](int t) {
    const auto [begin, end] = slice(records.size(), t, threads);
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
      sum += loss(net, decode(records[i], net.shape), lossSettings, scratch[t]);
    threadLoss[t] = sum;
  });
  double sum = 0;
  for (int t = 0; t < threads; ++t) sum += threadLoss[t];
  return sum / double(records.size());
}

// Native byte order: a state file is for resuming on the same machine. The
// first layer is saved in the file's order, whatever the blocks, so a
// resumed run may use another number of threads (its sums then round
// differently).
bool Trainer::saveState(const std::string& path, const std::vector<int64_t>& progress,
                        std::string& error) const {
  // Written beside the target and renamed: an interruption while saving
  // leaves the previous state whole.
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    const format::Shape& s = net.shape;
    const int64_t header[6] = {s.hidden, s.kingBuckets, s.outputBuckets, steps,
                               int64_t(progress.size()), int64_t(net.params.size())};
    out.write(factorised() ? FactorisedStateMagic : StateMagic, sizeof StateMagic);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(progress.data()),
              std::streamsize(progress.size() * sizeof(int64_t)));
    for (const Floats* v : {&net.params, &moment1, &moment2}) {
      // The moments have the weights' layout, so each array is put in a Network of the same
      // blocks, and relaidOut turns all three into file order.
      Network part(net.shape, net.layout.block);
      part.params = *v;
      const Network canonical = part.relaidOut(0);
      out.write(reinterpret_cast<const char*>(canonical.params.data()),
                std::streamsize(canonical.params.size() * sizeof(float)));
    }
    if (factorised())
      for (const Floats* v : {&shared, &sharedMoment1, &sharedMoment2}) {
        const std::vector<float> canonical = sharedInFileOrder(*v);
        out.write(reinterpret_cast<const char*>(canonical.data()),
                  std::streamsize(canonical.size() * sizeof(float)));
      }
    if (!out) {
      error = temporary + ": write failed";
      return false;
    }
  }
  // The stream's scope has ended, so it is closed and its buffer handed over before the rename.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": rename failed";
    return false;
  }
  return true;
}

// Returns the saved progress, or an empty vector with error set. The arrays are read into
// temporaries and checked first, so a refused state leaves the trainer as it was.
std::vector<int64_t> Trainer::loadState(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open";
    return {};
  }
  char magic[8];
  int64_t header[6];
  in.read(magic, sizeof magic);
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const bool factorisedState = std::memcmp(magic, FactorisedStateMagic, sizeof magic) == 0;
  if (!in || (!factorisedState && std::memcmp(magic, StateMagic, sizeof magic) != 0)) {
    error = path + ": not a trainer state";
    return {};
  }
  if (factorisedState != factorised()) {
    error = path + (factorisedState ? ": the state of a factorised run, and this one is not"
                                    : ": the state of a run not factorised, and this one is");
    return {};
  }
  const format::Shape& s = net.shape;
  if (header[0] != s.hidden || header[1] != s.kingBuckets || header[2] != s.outputBuckets ||
      header[5] != int64_t(net.params.size())) {
    error = path + ": a net of hidden " + std::to_string(header[0]) + ", " +
            std::to_string(header[1]) + " king and " + std::to_string(header[2]) +
            " output buckets, not this one's";
    return {};
  }
  // Bounds the allocation below when the count is garbage. A count of 0 is refused too, since an
  // empty result means failure, so saveState needs at least one progress value.
  if (header[4] < 1 || header[4] > 64) {
    error = path + ": damaged";
    return {};
  }
  std::vector<int64_t> progress(static_cast<size_t>(header[4]));
  in.read(reinterpret_cast<char*>(progress.data()),
          std::streamsize(progress.size() * sizeof(int64_t)));
  Network parts[3] = {Network(s), Network(s), Network(s)};
  for (auto& part : parts)
    in.read(reinterpret_cast<char*>(part.params.data()),
            std::streamsize(part.params.size() * sizeof(float)));
  std::vector<float> sharedParts[3];
  if (factorised())
    for (auto& part : sharedParts) {
      part.resize(shared.size());
      in.read(reinterpret_cast<char*>(part.data()), std::streamsize(part.size() * sizeof(float)));
    }
  // The file must end right after the last array; leftover bytes mean that it does not match this
  // layout.
  if (!in || in.peek() != std::char_traits<char>::eof()) {
    error = path + ": truncated or too long";
    return {};
  }
  net.params = parts[0].relaidOut(net.layout.block).params;
  moment1 = parts[1].relaidOut(net.layout.block).params;
  moment2 = parts[2].relaidOut(net.layout.block).params;
  if (factorised()) {
    sharedFromFileOrder(sharedParts[0], shared);
    sharedFromFileOrder(sharedParts[1], sharedMoment1);
    sharedFromFileOrder(sharedParts[2], sharedMoment2);
  }
  // The bias correction and the caller's schedules depend on the step count, so it continues from
  // the saved value.
  steps = header[3];
  return progress;
}

}  // namespace kestrun::train
