// The whole pipeline on a small scale: self-play records from the real
// engine through the data generator, a few epochs of training on them, and
// the written net read and evaluated by the engine's net code.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "datagen/generator.h"
#include "nnue/evaluator.h"
#include "nnue/network.h"
#include "test_tables.h"
#include "train/net_file.h"
#include "train/trainer.h"

namespace kestrun::train {
namespace {

TEST(Pipeline, SelfPlayDataTrainsANetTheEngineReads) {
  initProgramTables();
  const auto folder = std::filesystem::temp_directory_path();
  const std::string data = (folder / "kestrun_pipeline_test.bin").string();
  const std::string netPath = (folder / "kestrun_pipeline_test.nnue").string();
  std::filesystem::remove(data);

  GeneratorSettings settings;
  settings.engine.name = "kestrun";
  settings.engine.command = KESTRUN_BINARY;
  settings.engine.options = {{"Threads", "1"}, {"Hash", "1"}};
  settings.rules.nodes = 300;
  settings.rules.adjudication.maxPlies = 160;
  settings.games = 10;
  settings.concurrency = 3;
  settings.outPath = data;
  std::string printed;
  const GeneratorSummary summary = generate(settings, [&](const std::string& s) { printed += s; });
  ASSERT_EQ(summary.games, 10) << printed;

  std::vector<TrainingRecord> records;
  std::string error;
  ASSERT_EQ(loadRecords(data, records, error), 0) << error;
  std::filesystem::remove(data);
  ASSERT_GT(records.size(), 150u);
  const auto validation = splitValidation(records, 0.2, 1);

  TrainOptions options;
  options.hidden = 64;
  options.threads = 2;
  options.batchSize = 64;
  options.learningRate = 0.003f;
  Trainer trainer(options);
  const double before = trainer.meanLoss(validation);
  for (int epoch = 1; epoch <= 8; ++epoch) trainer.trainEpoch(records, epoch);
  const double after = trainer.meanLoss(validation);
  EXPECT_LT(after, 0.5 * before) << before << " -> " << after;

  const QuantisedNet written = quantise(trainer.network(), 400);
  ASSERT_TRUE(writeNet(netPath, written, error, nnue::format::Version1)) << error;
  nnue::Network net;
  std::string problem;
  const bool read = net.readFile(netPath, problem);
  std::filesystem::remove(netPath);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(net.hidden(), 64);

  // The engine's incremental evaluator on the generated positions gives
  // the trainer's values, and the net has learnt something to say.
  nnue::Evaluator evaluator(net);
  int nonZero = 0;
  for (const TrainingRecord& r : validation) {
    uint8_t raw[RecordBytes];
    std::memcpy(raw, &r, RecordBytes);
    Position pos;
    ASSERT_TRUE(recordPosition(unpackRecord(raw), pos, &problem)) << problem;
    evaluator.reset(pos);
    const int value = evaluator.evaluate(pos);
    ASSERT_EQ(value, evaluate(written, decode(r, written.shape))) << pos.toFen();
    nonZero += value != 0;
  }
  EXPECT_GT(nonZero, int(validation.size()) / 2);
}

}  // namespace
}  // namespace kestrun::train
