// The command line of the match driver.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/game_runner.h"
#include "match/sprt.h"
#include "match/uci_engine.h"

struct MatchSettings {
  EngineConfig engines[2];
  GameRules rules;
  EngineTimeouts timeouts;
  std::string openingsPath;
  // Starts drawn from the seed (1 without one) instead of the openings file.
  int chess960Starts = 0;
  int doubleChess960Starts = 0;
  std::optional<uint64_t> seed;  // shuffle the openings; otherwise in file order
  int firstOpening = 0;
  int games = 2;  // with an SPRT, the most it may take (default 20000)
  int concurrency = 1;
  std::string pgnPath;
  int reportEvery = 0;  // a figures line every N games
  std::optional<SprtSettings> sprt;

  bool chess960() const { return chess960Starts + doubleChess960Starts > 0; }
  // The starts of the games: the drawn ones or the openings file's.
  bool readStarts(std::vector<std::string>& fens, std::string& error) const;
  std::string startsText() const;  // where they come from, for the report
};

// The exit status of a match, as the usage describes it.
constexpr int ExitEngineFailed = 1;
constexpr int ExitBadCommandLine = 2;
constexpr int ExitH0Accepted = 3;
constexpr int ExitSprtUndecided = 4;
int matchExitStatus(int failures, const std::optional<SprtSettings>& sprt, SprtDecision decision);

// Fills `settings` from the arguments over the defaults it holds. False,
// with `error` set, on an unknown or malformed argument; `help` when the
// usage was asked for.
bool parseMatchSettings(int argc, char* argv[], MatchSettings& settings, bool& help, std::string& error);
std::string matchUsage();
