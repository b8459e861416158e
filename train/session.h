// A training run from record files on disk: superbatches of a fixed number
// of positions drawn from the record stream, the schedules, a validation
// loss, the quantised net and the resumable state after each superbatch.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "src/nnue/net_format.h"
#include "train/schedule.h"
#include "train/trainer.h"

namespace kestrun::train {

struct SessionOptions {
  TrainOptions train;
  Schedule schedule;  // its step counts are the session's to fill
  std::vector<std::string> files;
  double validation = 0.01;  // share of the chunks held out
  size_t chunkRecords = 4096;
  size_t memoryBytes = size_t(1) << 30;  // the stream's buffers
  long long epochs = 16;   // passes over the training records, unless positions is set
  long long positions = 0;
  long long superbatch = 0;  // positions a superbatch; 0: one pass
  int scale = 400;
  int outputRange = nnue::format::VectorOutputRange;  // quantise's
  std::string out = "net.nnue";  // each superbatch also writes it with -epochN before the extension
  std::string saveState, resume;
  uint32_t netVersion = 2;
  long long stopAfter = 0;  // superbatches this run, then return as if interrupted; 0: all
  std::FILE* log = stdout;
};

// 0 when the run trained to its end (or to stopAfter), 1 with error set when
// the data, a state or a write failed; nothing is trained then.
int runSession(const SessionOptions& options, std::string& error);

std::string superbatchPath(const std::string& out, long long superbatch);

}  // namespace kestrun::train
