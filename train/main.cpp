// kestrun_train: trains the evaluation network from the data generator's
// record files and writes the quantised net after every epoch.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "train/net_file.h"
#include "train/record.h"
#include "train/trainer.h"

using namespace kestrun::train;

namespace {

// The defaults are repeated here as text, so a change in Arguments or TrainOptions must be made
// here too.
const char* Usage =
    "usage: kestrun_train [options] FILE...\n"
    "  FILE               record files (32-byte training records)\n"
    "  --out PATH         the final net (default net.nnue); each epoch also writes\n"
    "                     PATH with -epochN before the extension\n"
    "  --epochs N         passes over the training set (default 16)\n"
    "  --hidden N         hidden units, a multiple of 16 up to 2048 (default 256)\n"
    "  --threads N        (default: every core)\n"
    "  --batch N          positions a mini-batch (default 16384)\n"
    "  --lr X             Adam's learning rate (default 0.001)\n"
    "  --lr-decay X       the rate's factor every --lr-step epochs (default 0.3)\n"
    "  --lr-step N        epochs between decays, 0 for none (default 6)\n"
    "  --lambda X         the game result's weight in the target (default 0.25)\n"
    "  --scale N          centipawns of one unit of the raw output (default 400)\n"
    "  --validation X     share of the records kept out for validation (default 0.01)\n"
    "  --seed N           weights, split and shuffles (default 1)\n"
    "  --save-state PATH  write the float state after every epoch\n"
    "  --resume PATH      continue from a saved state\n";

struct Arguments {
  TrainOptions options;
  int epochs = 16;
  int scale = 400;
  double validation = 0.01;
  std::string out = "net.nnue";
  std::string saveState, resume;
  std::vector<std::string> files;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "kestrun_train: %s\n", message.c_str());
  std::exit(2);
}

// The whole text has to be a number: strtod stops at the x of "12x", so end is not at the
// terminator, and for an empty text end never moves. Forms such as 1e-3 are accepted.
double number(const std::string& flag, const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0') fail(flag + " needs a number, not '" + text + "'");
  return value;
}

// Apart from help, each option takes the argument after it as its value, and a repeated option
// overrides the earlier one. Conditions that a plain range cannot express are checked after the
// loop.
Arguments parseArguments(int argc, char** argv) {
  Arguments a;
  // hardware_concurrency may return 0 when the count is unknown, and the trainer needs at least
  // one thread.
  a.options.threads = int(std::max(1u, std::thread::hardware_concurrency()));
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Handled before a value is asked for, so help works as the last argument too.
    if (flag == "--help" || flag == "-h") {
      std::fputs(Usage, stdout);
      std::exit(0);
    }
    // Looks at the start of the text only. Whatever lacks the two dashes is taken as a record
    // file.
    if (flag.rfind("--", 0) != 0) {
      a.files.push_back(flag);
      continue;
    }
    if (i + 1 >= argc) fail(flag + " needs a value");
    const char* value = argv[++i];
    // Goes through number, so 4e2 is accepted as 400, while 2.5 is refused because it differs from
    // its truncated value 2.
    auto integer = [&](int low, int high) {
      const double v = number(flag, value);
      if (v != double(int(v)) || v < low || v > high)
        fail(flag + " must be a whole number from " + std::to_string(low) + " to " +
             std::to_string(high));
      return int(v);
    };
    if (flag == "--out") a.out = value;
    else if (flag == "--epochs") a.epochs = integer(1, 100000);
    else if (flag == "--hidden") a.options.hidden = integer(16, MaxHidden);
    else if (flag == "--threads") a.options.threads = integer(1, 1024);
    else if (flag == "--batch") a.options.batchSize = integer(1, 1 << 24);
    else if (flag == "--lr") a.options.learningRate = float(number(flag, value));
    else if (flag == "--lr-decay") a.options.learningRateDecay = float(number(flag, value));
    else if (flag == "--lr-step") a.options.learningRateStep = integer(0, 100000);
    else if (flag == "--lambda") a.options.loss.lambda = float(number(flag, value));
    else if (flag == "--scale") a.scale = integer(1, 100000);
    else if (flag == "--validation") a.validation = number(flag, value);
    else if (flag == "--seed") a.options.seed = uint64_t(number(flag, value));
    else if (flag == "--save-state") a.saveState = value;
    else if (flag == "--resume") a.resume = value;
    else fail("unknown option " + flag + "\n" + Usage);
  }
  // The range check above lets 24 through; this refuses it.
  if (a.options.hidden % 16 != 0) fail("--hidden must be a multiple of 16");
  if (a.options.loss.lambda < 0 || a.options.loss.lambda > 1) fail("--lambda must be in [0, 1]");
  if (a.validation < 0 || a.validation >= 1) fail("--validation must be in [0, 1)");
  if (a.files.empty()) fail(std::string("no record files\n") + Usage);
  // One option sets both scales: the float one that the loss trains with and the integer one that
  // quantise gets. If they differed, the written net's centipawns would not match the training
  // target's.
  a.options.loss.scale = float(a.scale);
  return a;
}

// For nets/net.nnue and epoch 3 this gives nets/net-epoch3.nnue. Only the last extension is split
// off, and a name without one gets the suffix at its end.
std::string epochPath(const std::string& out, int epoch) {
  std::filesystem::path p(out);
  const std::string name = p.stem().string() + "-epoch" + std::to_string(epoch) +
                           p.extension().string();
  return (p.parent_path() / name).string();
}

}  // namespace

// Loads and splits the records, then trains. Each epoch leaves its own net on disk, so a run that
// is stopped keeps the finished ones.
int main(int argc, char** argv) {
  const Arguments args = parseArguments(argc, argv);

  std::vector<TrainingRecord> records;
  for (const auto& file : args.files) {
    std::string error;
    // The records of all files gather in one vector. A file that cannot be used ends the run,
    // while single invalid records are only counted.
    const long long dropped = loadRecords(file, records, error);
    if (dropped < 0) fail(error);
    if (dropped > 0) std::printf("%s: %lld invalid records left out\n", file.c_str(), dropped);
  }
  // Takes the validation records out of records, so the check for an empty training set has to
  // come after it. A resumed run needs the same files, share and seed, or positions it has already
  // trained on could turn up in validation.
  std::vector<TrainingRecord> validation =
      splitValidation(records, args.validation, args.options.seed);
  if (records.empty()) fail("no records to train on");
  std::printf("%zu training and %zu validation positions, hidden %d, %d threads, batch %d\n",
              records.size(), validation.size(), args.options.hidden, args.options.threads,
              args.options.batchSize);

  Trainer trainer(args.options);
  int first = 1;
  if (!args.resume.empty()) {
    std::string error;
    // The trainer is built from the arguments first and then takes over the saved state, so
    // --hidden must match the state's width.
    const int done = trainer.loadState(args.resume, error);
    if (done < 0) fail(error);
    // --epochs is the total and not a number of further passes: a state saved after epoch 5 goes
    // on with 6 and, by default, ends with 16.
    first = done + 1;
    std::printf("resumed after epoch %d\n", done);
  }
  std::printf("initial validation loss %.6f\n", trainer.meanLoss(validation));
  // Redirected output is usually held in a buffer, and an epoch can take long.
  std::fflush(stdout);

  double elapsed = 0;
  for (int epoch = first; epoch <= args.epochs; ++epoch) {
    const EpochStats stats = trainer.trainEpoch(records, epoch);
    const double validationLoss = trainer.meanLoss(validation);
    // Adds up the time spent in trainEpoch; validation, writing and checking are not included.
    elapsed += stats.seconds;
    std::printf(
        "epoch %d  train loss %.6f  validation loss %.6f  lr %.6g  %.0f positions/s  "
        "epoch %.1f s  elapsed %.1f s\n",
        epoch, stats.trainingLoss, validationLoss, trainer.learningRate(epoch),
        double(stats.positions) / stats.seconds, stats.seconds, elapsed);

    // Only this copy is rounded. Training goes on from the float weights, so rounding errors do
    // not build up over the epochs.
    const QuantisedNet net = quantise(trainer.network(), args.scale);
    std::string error;
    const std::string path = epochPath(args.out, epoch);
    if (!writeNet(path, net, error)) fail(error);
    // The check reads the file back, so it covers the writer too.
    const auto written = readNet(path, error);
    if (!written) fail(path + ": " + error);
    // With --validation 0 there is nothing held out, so the comparison falls back on the training
    // records.
    const auto& checked = validation.empty() ? records : validation;
    std::printf("  wrote %s: float and quantised differ by %.2f cp on average\n", path.c_str(),
                quantisationError(trainer.network(), args.scale, *written, checked, 2000));
    // The plain --out path is written after the last epoch only, with the same net as that epoch's
    // file, so an older net there survives a run that stops early.
    if (epoch == args.epochs && !writeNet(args.out, net, error)) fail(error);
    // Each epoch replaces the state at the same path. It comes after the nets, so if writing one
    // fails, the state still names the epoch before and a resumed run repeats this one.
    if (!args.saveState.empty() && !trainer.saveState(args.saveState, epoch, error)) fail(error);
    std::fflush(stdout);
  }
  std::printf("final net %s\n", args.out.c_str());
  return 0;
}
