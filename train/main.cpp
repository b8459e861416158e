// kestrun_train: trains the evaluation network from the data generator's
// record files, streamed from disk, and writes the quantised net after
// every superbatch.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "train/session.h"

using namespace kestrun::train;

namespace {

// Printed to stdout for --help and to stderr after a usage error. The defaults quoted here are
// only text: the values come from SessionOptions, or for the threads from parseArguments, so a
// changed default has to be changed here as well.
const char* Usage =
    "usage: kestrun_train [options] FILE...\n"
    "  FILE                 record files (32-byte training records)\n"
    "  --out PATH           the final net (default net.nnue); each superbatch also\n"
    "                       writes PATH with -epochN before the extension\n"
    "  --net-version N      file version 2 (default), or 1 for a net of the plain\n"
    "                       shape (one king and one output bucket)\n"
    "Net:\n"
    "  --king-buckets N     the own king's square picks the first layer's weights;\n"
    "                       with more than one the board is mirrored so the king\n"
    "                       stands on files a-d, and ranks count from its side:\n"
    "                         1   one set for every square, no mirror (default)\n"
    "                         4   rank 1, rank 2, ranks 3-4, ranks 5-8\n"
    "                         8   a1, b1, c1, d1 one each; a2-b2, c2-d2; ranks 3-4;\n"
    "                             ranks 5-8\n"
    "                         16  a1-d1 and a2-d2 one each; then a-b and c-d apart\n"
    "                             on rank 3, on rank 4, on ranks 5-6, on ranks 7-8\n"
    "  --output-buckets N   1 (default) or 8: the output by the pieces on the board,\n"
    "                       kings included (2-5, 6-9, ..., 30-32)\n"
    "  --factorise          with more than one king bucket, train a row of each\n"
    "                       input shared by all buckets beside each bucket's own,\n"
    "                       added into every bucket's row in the written net\n"
    "  --hidden N           hidden units, a multiple of 16 up to 2048 (default 256)\n"
    "Length and data:\n"
    "  --epochs N           passes over the training records (default 16)\n"
    "  --positions N        or this many positions in all\n"
    "  --superbatch N       positions between logs, nets and saved states\n"
    "                       (default one pass)\n"
    "  --memory-mb N        the shuffle buffers' memory (default 1024)\n"
    "  --validation X       share of the data held out for validation (default 0.01)\n"
    "  --threads N          (default: every core)\n"
    "  --batch N            positions a mini-batch (default 16384)\n"
    "  --seed N             weights and shuffles (default 1)\n"
    "Schedules:\n"
    "  --lr X               Adam's learning rate (default 0.001)\n"
    "  --lr-schedule S      steps (default) or cosine\n"
    "  --lr-decay X         steps: the factor every --lr-step superbatches (default 0.3)\n"
    "  --lr-step N          steps: superbatches between decays, 0 for none (default 6)\n"
    "  --lr-final X         cosine: the last rate as a share of --lr (default 0.01)\n"
    "  --warmup N           batches rising linearly to --lr first (default 0)\n"
    "  --lambda X           the game result's weight in the target (default 0.25)\n"
    "  --lambda-start X     or from this weight at the start ...\n"
    "  --lambda-end X       ... to this one at the end, linearly\n"
    "  --scale N            centipawns of one unit of the raw output (default 400)\n"
    "  --output-range N     the largest output weight's quantised value, 127 to\n"
    "                       16319: at 127 (default) the engine sums the output in\n"
    "                       one vector pass, above in two, with finer steps\n"
    "Resuming:\n"
    "  --save-state PATH    write the float state after every superbatch\n"
    "  --resume PATH        continue a run from its state (the same data, seed,\n"
    "                       memory, net and schedule options)\n"
    "Exit status: 0 trained, 1 bad data or a failed write, 2 a bad command line.\n";

// Never returns, and the parser counts on that: after a failed check it goes straight on to use
// the value. Status 2 keeps a bad command line apart from the 1 that main returns for a failed
// run.
[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "kestrun_train: %s\n%s", message.c_str(), Usage);
  std::exit(2);
}

double number(const std::string& flag, const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod leaves end at text when it reads nothing, which refuses an empty value, and at the
  // first character it can't use, which refuses '12x'. '1e6' passes, so large counts can be
  // written short.
  if (end == text || *end != '\0') usageError(flag + " needs a number, not '" + text + "'");
  return value;
}

// Reads the arguments from left to right, so the last of a repeated flag wins. Checks that involve
// more than one flag wait until after the loop, when the order of the flags no longer matters. An
// error ends the program instead of returning.
SessionOptions parseArguments(int argc, char** argv) {
  SessionOptions o;
  // hardware_concurrency may return 0 when the count isn't known.
  o.train.threads = int(std::max(1u, std::thread::hardware_concurrency()));
  bool lambdaStart = false, lambdaEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Ends the program before the checks after the loop, so help works without record files.
    if (flag == "--help" || flag == "-h") {
      std::fputs(Usage, stdout);
      std::exit(0);
    }
    // rfind from position 0 can only match at the start, so this asks whether the argument begins
    // with two dashes. If not, it is a record file, even with a single dash.
    if (flag.rfind("--", 0) != 0) {
      o.files.push_back(flag);
      continue;
    }
    // Takes no value, so it has to be handled before the next argument is consumed.
    if (flag == "--factorise") {
      o.train.factorise = true;
      continue;
    }
    if (i + 1 >= argc) usageError(flag + " needs a value");
    // The next argument is taken as it stands, so '--lr -1' reaches the range check instead of
    // being read as another flag.
    const char* value = argv[++i];
    // Called only by the branch that matched, because values such as paths aren't numbers. Reading
    // through double lets 1e6 stand for a million and stays exact up to 1e15, the largest limit
    // used, which is below 2^53. 2.5 is refused because the cast makes it 2.
    auto integer = [&](double low, double high) {
      const double v = number(flag, value);
      if (v != double((long long)v) || v < low || v > high)
        usageError(flag + " must be a whole number from " + std::to_string((long long)low) +
                   " to " + std::to_string((long long)high));
      return (long long)v;
    };
    // Written as a negated inside test because strtod accepts 'nan': its comparisons are false, so
    // it is refused, where 'v < low || v > high' would let it pass.
    auto fraction = [&](double low, double high) {
      const double v = number(flag, value);
      if (!(v >= low && v <= high))
        usageError(flag + " must be from " + std::to_string(low) + " to " + std::to_string(high));
      return v;
    };
    // The limits in this chain are outer ones: --king-buckets 5 passes here and is refused by
    // makeShape below. --memory-mb becomes bytes by a shift of 20, so 1024 gives 1073741824.
    if (flag == "--out") o.out = value;
    else if (flag == "--net-version") o.netVersion = uint32_t(integer(1, 2));
    else if (flag == "--king-buckets") o.train.kingBuckets = int(integer(1, 16));
    else if (flag == "--output-buckets") o.train.outputBuckets = int(integer(1, 8));
    else if (flag == "--hidden") o.train.hidden = int(integer(16, nnue::format::MaxHidden));
    else if (flag == "--epochs") o.epochs = integer(1, 100000);
    else if (flag == "--positions") o.positions = integer(1, 1e15);
    else if (flag == "--superbatch") o.superbatch = integer(1, 1e15);
    else if (flag == "--memory-mb") o.memoryBytes = size_t(integer(1, 1 << 22)) << 20;
    else if (flag == "--validation") o.validation = fraction(0, 0.5);
    else if (flag == "--threads") o.train.threads = int(integer(1, 1024));
    else if (flag == "--batch") o.train.batchSize = int(integer(1, 1 << 24));
    else if (flag == "--seed") o.train.seed = uint64_t(integer(0, 1e15));
    else if (flag == "--lr") o.schedule.rate = float(fraction(0, 1));
    else if (flag == "--lr-schedule") {
      const std::string s = value;
      if (s == "steps") o.schedule.kind = Schedule::Kind::Steps;
      else if (s == "cosine") o.schedule.kind = Schedule::Kind::Cosine;
      else usageError("--lr-schedule is steps or cosine, not '" + s + "'");
    } else if (flag == "--lr-decay") o.schedule.decay = float(fraction(0, 1));
    else if (flag == "--lr-step") o.schedule.every = int(integer(0, 100000));
    else if (flag == "--lr-final") o.schedule.finalFactor = float(fraction(0, 1));
    else if (flag == "--warmup") o.schedule.warmupSteps = integer(0, 1e12);
    else if (flag == "--lambda") {
      // Marks both ends as given, so the code after the loop leaves them alone. A later flag can
      // still move one: '--lambda 0.5 --lambda-end 0.1' runs from 0.5 to 0.1.
      o.schedule.lambdaStart = o.schedule.lambdaEnd = float(fraction(0, 1));
      lambdaStart = lambdaEnd = true;
    } else if (flag == "--lambda-start") {
      o.schedule.lambdaStart = float(fraction(0, 1));
      lambdaStart = true;
    } else if (flag == "--lambda-end") {
      o.schedule.lambdaEnd = float(fraction(0, 1));
      lambdaEnd = true;
    } else if (flag == "--scale") o.scale = int(integer(1, nnue::format::MaxScale));
    else if (flag == "--output-range")
      o.outputRange =
          int(integer(nnue::format::VectorOutputRange, nnue::format::SplitOutputRange));
    else if (flag == "--save-state") o.saveState = value;
    else if (flag == "--resume") o.resume = value;
    else usageError("unknown option " + flag);
  }
  // One end given alone: the other stays where the target was.
  if (lambdaStart && !lambdaEnd) o.schedule.lambdaEnd = o.schedule.lambdaStart;
  // '--lambda-end 0.5' alone gives 0.5 throughout, not a rise from the default.
  if (lambdaEnd && !lambdaStart) o.schedule.lambdaStart = o.schedule.lambdaEnd;
  // The shape itself isn't used afterwards; makeShape is called for its verdict on the
  // combination.
  nnue::format::Shape shape;
  if (!makeShape(o.train.kingBuckets, o.train.outputBuckets, o.train.hidden, shape))
    usageError("--king-buckets is 1, 4, 8 or 16 and --output-buckets 1 or 8");
  if (o.train.hidden % nnue::format::HiddenStep != 0) usageError("--hidden must be a multiple of 16");
  // serialise would write such a net as version 2 instead, so the request is refused before any
  // training is done.
  if (o.netVersion == 1 && (o.train.kingBuckets != 1 || o.train.outputBuckets != 1))
    usageError("--net-version 1 holds one king bucket and one output bucket only");
  if (o.train.factorise && o.train.kingBuckets == 1)
    usageError("--factorise needs more than one king bucket");
  if (o.files.empty()) usageError("no record files");
  // The trainer's options hold their own rate, lambda and scale. They are copied after the loop so
  // that they follow the flags in whatever order those came.
  o.train.learningRate = o.schedule.rate;
  o.train.loss.lambda = o.schedule.lambdaStart;
  o.train.loss.scale = float(o.scale);
  return o;
}

}  // namespace

// A non-zero result of runSession, whatever its value, becomes status 1, with the reason it left
// in error.
int main(int argc, char** argv) {
  const SessionOptions options = parseArguments(argc, argv);
  std::string error;
  if (runSession(options, error) != 0) {
    std::fprintf(stderr, "kestrun_train: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
