#include "match/match_report.h"

#include <cstdio>

namespace {

const char* resultText(GameResult r) {
  return r == GameResult::WhiteWins ? "1-0" : r == GameResult::BlackWins ? "0-1" : "1/2-1/2";
}

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string durationText(double seconds) {
  int s = static_cast<int>(seconds + 0.5);
  return s >= 60 ? std::to_string(s / 60) + "m" + std::to_string(s % 60) + "s" : fixed(seconds, 1) + "s";
}

std::string gameTitle(const GameSetup& setup, int totalGames) {
  return "Game " + std::to_string(setup.number + 1) + "/" + std::to_string(totalGames) +
         " (opening " + std::to_string(setup.opening + 1) + ", engine" +
         std::to_string(setup.whiteEngine + 1) + " white)";
}

}  // namespace

MatchReport::MatchReport(const std::string engineTexts[2], const TimeControl& tc, int totalGames)
    : engineTexts_{engineTexts[0], engineTexts[1]}, timeControl_(tc), totalGames_(totalGames) {}

std::string MatchReport::add(const GameRecord& record) {
  ++games_;
  ++resultCount_[static_cast<int>(record.result)];
  ++endCount_[static_cast<int>(record.end)];
  if (record.result == GameResult::Draw)
    ++draws_;
  else
    ++wins_[record.points(0) > 0.5 ? 0 : 1];
  totalPlies_ += record.plies;
  if (record.plies > longestPlies_) {
    longestPlies_ = record.plies;
    longestGame_ = record.setup.number;
  }
  for (int e : {0, 1}) usage_[e].merge(record.usage[e]);

  std::string line = gameTitle(record.setup, totalGames_) + ": " + resultText(record.result) + " " +
                     gameEndText(record.end);
  if (record.failure)
    line += " (engine" + std::to_string(record.failedEngine + 1) + " " +
            failureKindText(record.failure->kind) + ")";
  line += ", " + std::to_string(record.plies) + " plies; engine1 +" + std::to_string(wins_[0]) + " =" +
          std::to_string(draws_) + " -" + std::to_string(wins_[1]) + "\n";
  if (record.failure) {
    ++failedBy_[record.failedEngine];
    ++failureKindCount_[static_cast<int>(record.failure->kind)];
    std::string account = gameTitle(record.setup, totalGames_) + ", after " +
                          std::to_string(record.plies) + " plies: " + record.failure->report();
    failures_.push_back(account);
    line += account;
  }
  return line;
}

std::string MatchReport::summary(double seconds, int concurrency) const {
  std::string s = "\n=== Match: " + std::to_string(games_) + " games, " + timeControl_.text() + ", " +
                  std::to_string(concurrency) + " at a time, " + durationText(seconds) + " (" +
                  fixed(seconds > 0 ? games_ * 60.0 / seconds : 0, 1) + " games a minute)\n";
  for (int e : {0, 1}) {
    int w = wins_[e], l = wins_[1 - e];
    double score = games_ ? (w + 0.5 * draws_) * 100.0 / games_ : 0;
    s += engineTexts_[e] + ": +" + std::to_string(w) + " =" + std::to_string(draws_) + " -" +
         std::to_string(l) + ", " + fixed(score, 1) + " %\n";
  }
  s += "Results: White wins " + std::to_string(resultCount_[0]) + ", draws " +
       std::to_string(resultCount_[1]) + ", Black wins " + std::to_string(resultCount_[2]) + "\n";
  s += "Endings:";
  for (int i = 1; i < GameEndCount; ++i)
    s += std::string(i > 1 ? "," : "") + " " + gameEndText(static_cast<GameEnd>(i)) + " " +
         std::to_string(endCount_[i]);
  s += "\n";
  if (games_)
    s += "Length: " + fixed(static_cast<double>(totalPlies_) / games_, 1) + " plies on average, longest " +
         std::to_string(longestPlies_) + " (game " + std::to_string(longestGame_ + 1) + ")\n";
  bool fixedTime = timeControl_.fixedMoveTime();
  for (int e : {0, 1}) {
    const TimeUsage& u = usage_[e];
    s += "Time engine" + std::to_string(e + 1) + ": " + std::to_string(u.moves) + " moves";
    if (u.moves) {
      s += ", " + fixed(static_cast<double>(u.totalMs) / u.moves, 1) + " ms on average, longest " +
           std::to_string(u.longestMs) + " ms, ";
      s += fixedTime ? "most over the move time " + std::to_string(-u.leastLeftMs) + " ms"
                     : "least clock left " + std::to_string(u.leastLeftMs) + " ms";
      s += ", longest readyok " + std::to_string(u.longestReadyMs) + " ms";
    }
    s += "\n";
  }
  s += "Failures: " + std::to_string(failures_.size());
  if (!failures_.empty()) {
    s += " (engine1 " + std::to_string(failedBy_[0]) + ", engine2 " + std::to_string(failedBy_[1]) + "):";
    bool first = true;
    for (int k = 0; k < FailureKindCount; ++k) {
      if (!failureKindCount_[k]) continue;
      s += std::string(first ? " " : ", ") + failureKindText(static_cast<FailureKind>(k)) + " " +
           std::to_string(failureKindCount_[k]);
      first = false;
    }
  }
  s += "\n";
  for (const std::string& f : failures_) s += f;
  return s;
}
