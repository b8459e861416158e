/*
 * Runs a whole training from options to final net. The record files are opened first, the
 * validation chunks read into memory once, and the position counts turned into whole batches,
 * which fixes the schedules. Each superbatch then pulls batches from the stream into the trainer,
 * measures the validation loss, writes a quantised net and, if asked, saves the state. The
 * stream's place and the trainer's step count are saved together, since a resumed run needs both
 * to go on from the same record at the same rate.
 */
#include "train/session.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

#include "train/net_file.h"
#include "train/record_stream.h"

namespace kestrun::train {

namespace {

using Clock = std::chrono::steady_clock;

// What a state saved after a superbatch holds besides the floats: where
// the run was and what it must be resumed with to continue exactly.
enum Progress { Superbatch, StreamPass, StreamOffset, Seed, BufferRecords, ChunkRecords,
                // ProgressFields is the number of fields. The order is the layout of the saved
                // vector, so changing it changes what states already on disk mean.
                TrainingRecords, ProgressFields };

// Writes the net to `path` as quantised and logs how far the file's net is
// from the float one; the check reads the file back, so it covers the
// writer too. The net written, or nothing when a write failed.
std::optional<QuantisedNet> writeChecked(const SessionOptions& o, const Network& net,
                                         const std::string& path,
                                         const std::vector<TrainingRecord>& samples,
                                         std::string& error) {
  const QuantisedNet q = quantise(net, o.scale, o.outputRange);
  if (!writeNet(path, q, error, o.netVersion)) return std::nullopt;
  const auto written = readNet(path, error);
  if (!written) {
    error = path + ": " + error;
    return std::nullopt;
  }
  std::fprintf(o.log, "  wrote %s: float and quantised differ by %.2f cp on average\n",
               path.c_str(), quantisationError(net, o.scale, *written, samples, 2000));
  return q;
}

}  // namespace

// nets/a.nnue and superbatch 3 give nets/a-epoch3.nnue.
std::string superbatchPath(const std::string& out, long long superbatch) {
  std::filesystem::path p(out);
  const std::string name =
      p.stem().string() + "-epoch" + std::to_string(superbatch) + p.extension().string();
  return (p.parent_path() / name).string();
}

int runSession(const SessionOptions& o, std::string& error) {
  RecordFiles files;
  if (!files.open(o.files, o.chunkRecords, o.validation, error)) return 1;
  std::vector<TrainingRecord> validation;
  for (const Chunk& c : files.validation()) files.read(c, validation);

  const long long batch = std::max(1, o.train.batchSize);
  const long long pass = (long long)files.trainingRecords();
  const long long total = o.positions > 0 ? o.positions : o.epochs * pass;
  const long long superbatch = o.superbatch > 0 ? o.superbatch : pass;
  Schedule schedule = o.schedule;
  // Rounded up to whole batches: a superbatch of 1000 positions at batch 300 becomes 4 batches,
  // 1200 positions. A total of 2500 then gives 3 superbatches, so a run can train on more
  // positions than were asked for.
  schedule.stepsPerSuperbatch = (superbatch + batch - 1) / batch;
  const long long superbatches = (total + superbatch - 1) / superbatch;
  schedule.totalSteps = superbatches * schedule.stepsPerSuperbatch;
  // The size follows from memoryBytes and is at least one chunk. It decides which records are
  // shuffled together, so a resume is refused when it differs.
  const size_t bufferRecords =
      std::max<size_t>(o.chunkRecords, o.memoryBytes / (3 * sizeof(TrainingRecord)));

  std::fprintf(o.log,
               "%lld training and %zu validation positions (%zu invalid left out), "
               "%d king buckets%s, hidden %d, %d output buckets, %d threads, batch %lld, "
               "%lld superbatches of %lld batches, shuffle buffer %zu\n",
               pass, validation.size(), files.invalidRecords(), o.train.kingBuckets,
               o.train.factorise && o.train.kingBuckets > 1 ? " (factorised)" : "", o.train.hidden, o.train.outputBuckets, o.train.threads, batch, superbatches,
               schedule.stepsPerSuperbatch, bufferRecords);

  Trainer trainer(o.train);
  RecordStream stream(files, bufferRecords, o.train.seed);
  long long first = 1;
  if (!o.resume.empty()) {
    const std::vector<int64_t> p = trainer.loadState(o.resume, error);
    if (p.empty()) return 1;
    // The size is tested first, so that the fields indexed after it exist.
    if (p.size() != ProgressFields || p[Seed] != int64_t(o.train.seed) ||
        p[BufferRecords] != int64_t(bufferRecords) || p[ChunkRecords] != int64_t(o.chunkRecords) ||
        p[TrainingRecords] != pass) {
      error = o.resume + ": saved with other data, seed or memory: it would not continue the run";
      return 1;
    }
    first = p[Superbatch] + 1;
    stream.seek(p[StreamPass], p[StreamOffset]);
    std::fprintf(o.log, "resumed after superbatch %lld\n", (long long)p[Superbatch]);
    // A finished run resumed writes its final net again, so that a net can
    // be quantised anew (another --output-range) without training.
    if (first > superbatches) {
      if (!writeChecked(o, trainer.network(), o.out, validation, error)) return 1;
      std::fprintf(o.log, "final net %s\n", o.out.c_str());
      return 0;
    }
  }
  if (first == 1)
    std::fprintf(o.log, "initial validation loss %.6f\n",
                 trainer.meanLoss(validation, lambdaAt(schedule, 0)));
  std::fflush(o.log);

  std::vector<TrainingRecord> records(static_cast<size_t>(batch));
  long long done = 0;
  for (long long sb = first; sb <= superbatches; ++sb) {
    const auto start = Clock::now();
    double lossSum = 0;
    float rate = 0, lambda = 0;
    for (long long k = 0; k < schedule.stepsPerSuperbatch; ++k) {
      stream.next(records.data(), records.size());
      // Both are read before trainBatch, which advances the step count, so a new run's first batch
      // uses step 0.
      rate = learningRate(schedule, trainer.stepCount());
      lambda = lambdaAt(schedule, trainer.stepCount());
      lossSum += trainer.trainBatch(records.data(), int(batch), rate, lambda);
    }
    // The clock stops before validation and writing, so positions/s covers training alone.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double positions = double(schedule.stepsPerSuperbatch * batch);
    // Measured under the lambda of the superbatch's last step, while the training loss was
    // gathered as lambda and the weights moved.
    const double validationLoss = trainer.meanLoss(validation, lambda);
    std::fprintf(o.log,
                 "superbatch %lld  train loss %.6f  validation loss %.6f  lr %.6g  lambda %.4g"
                 "  %.0f positions/s  %.1f s\n",
                 sb, lossSum / positions, validationLoss, rate, lambda, positions / seconds,
                 seconds);

    // With no chunks held out, the last training batch serves for the comparison.
    const auto& samples = validation.empty() ? records : validation;
    const auto net = writeChecked(o, trainer.network(), superbatchPath(o.out, sb), samples, error);
    if (!net) return 1;
    // The last superbatch's net is written under its numbered name and as the final net, both from
    // the one quantisation.
    if (sb == superbatches && !writeNet(o.out, *net, error, o.netVersion)) return 1;
    // Saved after the net, so that a state is not written for a superbatch whose net failed to
    // write.
    if (!o.saveState.empty()) {
      std::vector<int64_t> p(ProgressFields);
      p[Superbatch] = sb;
      p[StreamPass] = stream.pass();
      p[StreamOffset] = stream.offset();
      p[Seed] = int64_t(o.train.seed);
      p[BufferRecords] = int64_t(bufferRecords);
      p[ChunkRecords] = int64_t(o.chunkRecords);
      p[TrainingRecords] = pass;
      if (!trainer.saveState(o.saveState, p, error)) return 1;
    }
    std::fflush(o.log);
    // Counts this run's superbatches, not those before a resume. With saveState set, the state is
    // already written for the next run.
    if (o.stopAfter > 0 && ++done == o.stopAfter) return 0;
  }
  std::fprintf(o.log, "final net %s\n", o.out.c_str());
  return 0;
}

}  // namespace kestrun::train
