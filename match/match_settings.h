// The command line of the match driver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "match/game_runner.h"
#include "match/uci_engine.h"

struct MatchSettings {
  EngineConfig engines[2];
  GameRules rules;
  EngineTimeouts timeouts;
  std::string openingsPath;
  std::optional<uint64_t> seed;  // shuffle the openings; otherwise in file order
  int firstOpening = 0;
  int games = 2;
  int concurrency = 1;
  std::string pgnPath;
};

// Fills `settings` from the arguments over the defaults it holds. False,
// with `error` set, on an unknown or malformed argument; `help` when the
// usage was asked for.
bool parseMatchSettings(int argc, char* argv[], MatchSettings& settings, bool& help, std::string& error);
std::string matchUsage();
