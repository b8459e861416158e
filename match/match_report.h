// What a match prints: a line for each game as it ends, the figures every
// so many games, and the summary.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "match/game_runner.h"
#include "match/pair_stats.h"
#include "match/sprt.h"

class MatchReport {
 public:
  // `reportEvery`: a figures line after every that many games (0: none).
  MatchReport(const std::string engineTexts[2], const GameRules& rules, int totalGames, int reportEvery = 0,
              std::optional<SprtSettings> sprt = {});

  // Counts a finished game; returns its progress line, the full account
  // of its failure if it had one, and the figures line when one is due or
  // the SPRT has just decided. Games 2k and 2k+1 (from 0) are a pair, in
  // whichever order they end; a game whose partner never ends counts in
  // the game totals only.
  std::string add(const GameRecord& record);
  // "After 20 games: +8 =6 -6, ..., Elo +17.4 [-60.2, +95.0], ...".
  std::string figuresLine() const;
  std::string summary(double seconds, int concurrency) const;

  int failures() const { return static_cast<int>(failures_.size()); }
  int games() const { return games_; }
  int wins(int e) const { return wins_[e]; }
  int draws() const { return draws_; }
  const Pentanomial& pairs() const { return pairs_; }
  const TimeUsage& usage(int e) const { return usage_[e]; }
  EloEstimate elo() const { return estimateElo(pairs_); }
  double llr() const;
  // Set once a bound is crossed, and kept.
  SprtDecision decision() const { return decision_; }

 private:
  std::string engineTexts_[2];
  GameRules rules_;
  int totalGames_;
  int reportEvery_;
  std::optional<SprtSettings> sprt_;
  SprtDecision decision_ = SprtDecision::None;
  int games_ = 0;
  int wins_[2] = {0, 0};
  int draws_ = 0;
  Pentanomial pairs_;
  std::unordered_map<int, double> firstOfPair_;  // pair -> engine 1's points in its first game to end
  int resultCount_[3] = {0, 0, 0};  // by GameResult
  int endCount_[GameEndCount] = {};
  long long totalPlies_ = 0;
  int longestPlies_ = -1;
  int longestGame_ = -1;
  TimeUsage usage_[2];
  int failedBy_[2] = {0, 0};
  int failureKindCount_[FailureKindCount] = {};
  std::vector<std::string> failures_;
};
