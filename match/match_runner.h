// A whole match: the games of the settings played several at a time, each
// worker with its own two engine processes, reported as they end.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "match/match_settings.h"
#include "match/pair_stats.h"
#include "match/sprt.h"

struct MatchOutcome {
  int games = 0;  // counted: abandoned games are not
  int wins[2] = {0, 0};
  int draws = 0;
  Pentanomial pairs;
  EloEstimate elo;
  double llr = 0;
  SprtDecision decision = SprtDecision::None;
  int abandoned = 0;  // in flight when the SPRT decided
  int failures = 0;
  int exitStatus = 0;
};

// `print` receives every line of the report as it is due, from one thread
// at a time. The PGN file of the settings, if any, is appended to.
MatchOutcome runMatch(const MatchSettings& settings, const std::vector<std::string>& openings,
                      const std::function<void(const std::string&)>& print);
