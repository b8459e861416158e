// The quantised net against the float net it came from, and against the
// engine's own reading and evaluation of the file the trainer writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "datagen/training_record.h"
#include "movegen/movegen.h"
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
  const int split = nnue::format::SplitOutputRange;
  const struct {
    const char* what;
    const Network& net;
    double bound;  // cp
    bool weights;
    int range;
  } cases[] = {
      // Most of what is left is the first layer's rounding to 1/QA.
      {"trained", trainedNet(), 4.0, true, 127},
      {"trained with 8 king and 8 output buckets", trainedNet(8), 4.0, true, 127},
      {"trained, finer output steps", trainedNet(), 4.0, true, 2032},
      {"trained, the finest output steps", trainedNet(8), 4.0, true, split},
      // The header's scale falls to 1 and the bias still counts 200 cp.
      {"no output weights, only the bias", zero, 1.0, false, 127},
      {"no output weights, finer output steps", zero, 1.0, false, split},
  };
  for (const auto& c : cases) {
    const QuantisedNet q = quantise(c.net, 400, c.range);
    EXPECT_LT(quantisationError(c.net, 400, q, records, records.size()), c.bound) << c.what;
    // Every output weight within the range asked for. The largest uses all
    // of it that the header's whole scale allows: the smallest scale s that
    // fits leaves it above range * (s - 1) / s.
    int largest = 0;
    for (int16_t w : q.outputWeights) largest = std::max(largest, std::abs(int(w)));
    EXPECT_LE(largest, c.range) << c.what;
    if (c.weights) {
      EXPECT_GE(largest, c.range * (q.scale - 1) / q.scale - 1) << c.what;
      EXPECT_GT(largest, c.range / 10) << c.what;
    }
    EXPECT_GE(q.scale, 1) << c.what;
    EXPECT_LE(q.scale, 400) << c.what;
  }
}

// Finer output steps bring the quantised net nearer the float one.
TEST(Quantisation, AWiderOutputRangeIsNearerTheFloatNet) {
  const auto records = testing::syntheticRecords(500, 22);
  for (int buckets : {1, 8}) {
    const Network& net = trainedNet(buckets);
    const double coarse = quantisationError(net, 400, quantise(net, 400), records, records.size());
    const double fine = quantisationError(net, 400, quantise(net, 400, 2032), records, records.size());
    EXPECT_LT(fine, coarse) << buckets << " buckets";
  }
}

// A factorised net with 8 mirrored king buckets and 8 output buckets,
// trained a little, as the shape the engine must read whole.
const Network& factorisedNet() {
  static const Network net = [] {
    auto records = testing::syntheticRecords(4000, 24);
    TrainOptions options;
    options.hidden = 32;
    options.kingBuckets = options.outputBuckets = 8;
    options.factorise = true;
    options.threads = 2;
    options.batchSize = 256;
    options.learningRate = 0.003f;
    Trainer trainer(options);
    for (int epoch = 1; epoch <= 2; ++epoch) trainer.trainEpoch(records, epoch);
    return trainer.network();
  }();
  return net;
}

// The trainer's record of an engine position.
TrainingRecord recordOf(const Position& pos) {
  uint8_t raw[RecordBytes];
  packRecord(::makeRecord(pos, 1, 0, ::Drawn), raw);
  TrainingRecord ours;
  std::memcpy(&ours, raw, RecordBytes);
  return ours;
}

// Kings on both wings for both sides, castling rights, en passant, few
// and many pieces.
const char* const CrossCheckFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/pp3ppp/2n1bn2/q1bpp3/2BPP3/2N1BN2/PPPQ1PPP/2KR3R b - - 0 1",
    "2kr3r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R4RK1 w - d6 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
    "1k6/8/8/8/8/8/8/K6Q b - - 0 1",
    "7k/8/8/4N3/8/8/8/7K w - - 0 1",
    "8/8/3k4/8/8/4K3/8/8 w - - 0 1",
    "8/2P3k1/8/8/8/8/1K4p1/8 b - - 0 1",
    "r1bq1rk1/ppp2ppp/2n2n2/3pp3/1bPP4/2N1PN2/PP3PPP/R1BQKB1R w KQ - 0 1",
};

// The file the trainer writes, read by the engine's reader, gives the
// trainer's integer evaluation exactly, by the engine's reference path
// and its incremental evaluator (reset on each position, and after each
// legal move from the given positions, king moves across the mirror and
// the king buckets among them).
TEST(Quantisation, EngineEvaluatesTheWrittenNetAsTheTrainerDoes) {
  initProgramTables();
  const struct {
    const char* what;
    const Network& net;
    uint32_t version;
    int outputRange;  // beyond 127: the engine's split output path
  } cases[] = {
      {"plain, version 1", trainedNet(), nnue::format::Version1, 127},
      {"8 king and 8 output buckets, factorised, version 2", factorisedNet(),
       nnue::format::Version2, 127},
      {"plain, finer output steps", trainedNet(), nnue::format::Version2, 2032},
      {"8 king and 8 output buckets, the finest output steps", factorisedNet(),
       nnue::format::Version2, nnue::format::SplitOutputRange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes =
        serialise(quantise(c.net, 400, c.outputRange), c.version);
    ASSERT_EQ(bytes[8], c.version);
    nnue::Network engineNet;
    std::string problem;
    ASSERT_TRUE(engineNet.read(bytes.data(), bytes.size(), problem)) << problem;
    const auto trainerNet = parse(bytes, problem);
    ASSERT_TRUE(trainerNet) << problem;
    nnue::Evaluator evaluator(engineNet);

    int compared = 0, nonZero = 0;
    bool kingsEast[2] = {false, false}, kingsWest[2] = {false, false};
    std::set<int> outputBuckets;
    auto check = [&](const Position& pos, const TrainingRecord& ours) {
      const Sample s = decode(ours, trainerNet->shape);
      const int trainer = evaluate(*trainerNet, s);
      ASSERT_EQ(nnue::referenceEvaluate(engineNet, pos), trainer) << pos.toFen();
      ASSERT_EQ(evaluator.evaluate(pos), trainer) << pos.toFen();
      ++compared;
      nonZero += trainer != 0;
      outputBuckets.insert(s.bucket);
      for (Color side : {White, Black}) {
        const bool east = fileOf(pos.kingSquare(side)) >= 4;
        (east ? kingsEast : kingsWest)[side] = true;
      }
    };
    for (const TrainingRecord& ours : testing::syntheticRecords(800, 23)) {
      uint8_t raw[RecordBytes];
      std::memcpy(raw, &ours, RecordBytes);
      Position pos;
      // Random placements: some leave the side not to move in check.
      if (!recordPosition(unpackRecord(raw), pos)) continue;
      evaluator.reset(pos);
      check(pos, ours);
    }
    for (const char* fen : CrossCheckFens) {
      Position pos;
      ASSERT_TRUE(pos.setFromFen(fen, false)) << fen;
      evaluator.reset(pos);
      check(pos, recordOf(pos));
      const LegalMoves legal(pos);
      for (const ScoredMove& m : legal) {
        PositionState state;
        evaluator.push(pos, m.move);
        pos.doMove(m.move, state);
        check(pos, recordOf(pos));
        pos.undoMove(m.move);
        evaluator.pop();
      }
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(nonZero, compared / 2);
    EXPECT_TRUE(kingsEast[White] && kingsEast[Black] && kingsWest[White] && kingsWest[Black]);
    EXPECT_GT(outputBuckets.size(), size_t(c.net.layout.outputBuckets / 2));
  }
}

}  // namespace
}  // namespace kestrun::train
