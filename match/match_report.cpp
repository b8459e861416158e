/*
 * Turns finished games into running totals and into the text shown for them. add is the one method
 * that changes the totals; figuresLine and summary only read them. Two accounts run side by side:
 * single games give the win, draw and loss counts, while completed pairs give the Elo estimate and
 * the LLR. The class takes no lock, so its caller must keep calls to add from overlapping with
 * each other or with the reading methods.
 */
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

// The rounded seconds choose the form: 59.4 gives "59.4s", 59.6 rounds to 60 and gives "1m0s", and
// 125 gives "2m5s".
std::string durationText(double seconds) {
  int s = static_cast<int>(seconds + 0.5);
  return s >= 60 ? std::to_string(s / 60) + "m" + std::to_string(s % 60) + "s" : fixed(seconds, 1) + "s";
}

// Game, opening and engine are counted from 0 inside and shown from 1.
std::string gameTitle(const GameSetup& setup, int totalGames) {
  return "Game " + std::to_string(setup.number + 1) + "/" + std::to_string(totalGames) +
         " (opening " + std::to_string(setup.opening + 1) + ", engine" +
         std::to_string(setup.whiteEngine + 1) + " white)";
}

}  // namespace

MatchReport::MatchReport(const std::string engineTexts[2], const GameRules& rules, int totalGames,
                         int reportEvery, std::optional<SprtSettings> sprt)
    : engineTexts_{engineTexts[0], engineTexts[1]},
      rules_(rules),
      totalGames_(totalGames),
      reportEvery_(reportEvery),
      sprt_(sprt) {}

// Without an SPRT this is 0, so callers need not check for one.
double MatchReport::llr() const { return sprt_ ? sprtLlr(pairs_, sprt_->elo0, sprt_->elo1) : 0; }

std::string MatchReport::figuresLine() const {
  EloEstimate e = elo();
  const auto& c = pairs_.counts;
  std::string s = "After " + std::to_string(games_) + " games: +" + std::to_string(wins_[0]) + " =" +
                  std::to_string(draws_) + " -" + std::to_string(wins_[1]) + ", pairs " + std::to_string(c[0]) +
                  " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " + std::to_string(c[3]) + " " +
                  std::to_string(c[4]) + " (LL LD DD+WL WD WW), score " +
                  fixed(games_ ? (wins_[0] + 0.5 * draws_) * 100.0 / games_ : 50, 1) + " %, Elo " +
                  eloText(e.elo) + " [" + eloText(e.low) + ", " + eloText(e.high) + "], LOS " +
                  fixed(e.los * 100, 1) + " %, draws " + fixed(games_ ? draws_ * 100.0 / games_ : 0, 1) +
                  " %, nElo " + eloText(e.normalizedElo);
  if (sprt_)
    s += ", LLR " + fixed(llr(), 2) + " [" + fixed(sprt_->lowerBound(), 2) + ", " +
         fixed(sprt_->upperBound(), 2) + "]";
  return s + "\n";
}

std::string MatchReport::add(const GameRecord& record) {
  ++games_;
  ++resultCount_[static_cast<int>(record.result)];
  ++endCount_[static_cast<int>(record.end)];
  // Only engine 1's points are looked at: in a decisive game they are 1 or 0, and a loss for
  // engine 1 is stored as a win for engine 2.
  if (record.result == GameResult::Draw)
    ++draws_;
  else
    ++wins_[record.points(0) > 0.5 ? 0 : 1];
  totalPlies_ += record.plies;
  // A tie keeps the game added first. The start value of -1 lets even a game of 0 plies be taken.
  if (record.plies > longestPlies_) {
    longestPlies_ = record.plies;
    longestGame_ = record.setup.number;
  }
  for (int e : {0, 1}) usage_[e].merge(record.usage[e]);
  bool pairEnded = false;
  // Games 6 and 7 both give pair 3. The first to end leaves engine 1's points in the map; the
  // second adds its own, say 1 + 0.5 = 1.5, and removes the entry, so the map holds only open
  // pairs.
  int pair = record.setup.number / 2;
  if (auto first = firstOfPair_.find(pair); first != firstOfPair_.end()) {
    pairs_.add(first->second + record.points(0));
    firstOfPair_.erase(first);
    pairEnded = true;
  } else {
    firstOfPair_.emplace(pair, record.points(0));
  }
  bool decided = false;
  // The LLR changes only when a pair is completed, so it is tested only then. Once a decision
  // stands it is not tested again, even if later pairs move the LLR back, and `decided` is true
  // for one game at most.
  if (sprt_ && pairEnded && decision_ == SprtDecision::None) {
    decision_ = sprtDecision(llr(), *sprt_);
    decided = decision_ != SprtDecision::None;
  }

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
    // The full account is both returned now and kept, so that summary can repeat it at the end.
    std::string account = gameTitle(record.setup, totalGames_) + ", after " +
                          std::to_string(record.plies) + " plies: " + record.failure->report();
    failures_.push_back(account);
    line += account;
  }
  // Testing reportEvery_ first avoids a remainder by zero. A decision that falls on a multiple
  // still gives one figures line.
  if (decided || (reportEvery_ && games_ % reportEvery_ == 0)) line += figuresLine();
  if (decided) line += std::string("SPRT: ") + sprtDecisionText(decision_) + "\n";
  return line;
}

std::string MatchReport::summary(double seconds, int concurrency) const {
  std::string s = "\n=== Match: " + std::to_string(games_) + " games, " + rules_.limitText() + ", " +
                  std::to_string(concurrency) + " at a time, " + durationText(seconds) + " (" +
                  fixed(seconds > 0 ? games_ * 60.0 / seconds : 0, 1) + " games a minute)\n";
  for (int e : {0, 1}) {
    int w = wins_[e], l = wins_[1 - e];
    double score = games_ ? (w + 0.5 * draws_) * 100.0 / games_ : 0;
    s += engineTexts_[e] + ": +" + std::to_string(w) + " =" + std::to_string(draws_) + " -" +
         std::to_string(l) + ", " + fixed(score, 1) + " %\n";
  }
  // Each completed pair accounts for two games: 7 games with 3 pairs leave 1 whose partner has not
  // been counted.
  int unpaired = games_ - static_cast<int>(2 * pairs_.pairs());
  if (unpaired)
    s += std::to_string(unpaired) + " game" + (unpaired > 1 ? "s" : "") +
         " without their pair: in the game totals, not in the Elo\n";
  s += figuresLine();
  if (sprt_)
    s += "SPRT elo0 " + eloText(sprt_->elo0, 2) + ", elo1 " + eloText(sprt_->elo1, 2) + ", alpha " +
         fixed(sprt_->alpha, 3) + ", beta " + fixed(sprt_->beta, 3) + ": LLR " + fixed(llr(), 3) + " [" +
         fixed(sprt_->lowerBound(), 3) + ", " + fixed(sprt_->upperBound(), 3) + "], " +
         sprtDecisionText(decision_) + "\n";
  // The indexes follow the order of GameResult: White wins, draw, Black wins.
  s += "Results: White wins " + std::to_string(resultCount_[0]) + ", draws " +
       std::to_string(resultCount_[1]) + ", Black wins " + std::to_string(resultCount_[2]) + "\n";
  s += "Endings:";
  for (int i = 1; i < GameEndCount; ++i)
    s += std::string(i > 1 ? "," : "") + " " + gameEndText(static_cast<GameEnd>(i)) + " " +
         std::to_string(endCount_[i]);
  s += "\n";
  // With no games there is nothing to divide by, and longestGame_ is still -1.
  if (games_)
    s += "Length: " + fixed(static_cast<double>(totalPlies_) / games_, 1) + " plies on average, longest " +
         std::to_string(longestPlies_) + " (game " + std::to_string(longestGame_ + 1) + ")\n";
  bool fixedTime = rules_.timeControl.fixedMoveTime();
  for (int e : {0, 1}) {
    const TimeUsage& u = usage_[e];
    s += "Time engine" + std::to_string(e + 1) + ": " + std::to_string(u.moves) + " moves";
    // An engine without moves has no average, and its leastLeftMs is still INT64_MAX, which must
    // not be printed.
    if (u.moves) {
      s += ", " + fixed(static_cast<double>(u.totalMs) / u.moves, 1) + " ms on average, longest " +
           std::to_string(u.longestMs) + " ms, ";
      if (rules_.nodes[e])
        s += "limit " + std::to_string(rules_.nodeMoveLimitMs(e)) + " ms";
      else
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
  // The accounts come in the order in which the games ended, not by game number.
  for (const std::string& f : failures_) s += f;
  return s;
}
