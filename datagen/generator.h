// The data generator: self-play games on several engine processes at once,
// each game's records appended to the output when the game ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "datagen/self_play.h"
#include "datagen/start_positions.h"
#include "match/uci_engine.h"

struct GeneratorSettings {
  EngineConfig engine;  // plays both sides
  SelfPlayRules rules;
  StartRules starts;
  uint64_t seed = 1;
  int games = 100;
  int concurrency = 1;  // games at a time, an engine process each
  std::string outPath;
  int progressSeconds = 30;
};

struct GeneratorSummary {
  int games = 0;     // played to the end, records written
  int failures = 0;  // thrown away
  int results[3] = {0, 0, 0};  // by RecordResult
  int ends[GameEndCount] = {};
  int64_t positions = 0;
  int64_t plies = 0;
  double seconds = 0;
  bool writeError = false;
  bool startError = false;  // an engine that would not start at all, or not play Chess960
  std::string text() const;  // the closing report
};

// Plays the games; `print` receives the progress lines, the failures and
// nothing else (the summary is the caller's to print).
GeneratorSummary generate(const GeneratorSettings& settings, const std::function<void(const std::string&)>& print);
