// What a match prints: a line for each game as it ends, and the summary.
#pragma once

#include <string>
#include <vector>

#include "match/game_runner.h"

class MatchReport {
 public:
  MatchReport(const std::string engineTexts[2], const TimeControl& tc, int totalGames);

  // Counts a finished game; returns its progress line, and the full
  // account of its failure if it had one.
  std::string add(const GameRecord& record);
  std::string summary(double seconds, int concurrency) const;
  int failures() const { return static_cast<int>(failures_.size()); }

 private:
  std::string engineTexts_[2];
  TimeControl timeControl_;
  int totalGames_;
  int games_ = 0;
  int wins_[2] = {0, 0};
  int draws_ = 0;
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
