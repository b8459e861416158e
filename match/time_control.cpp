/*
 * Reads and prints time controls and keeps the two clocks of a game. Text becomes whole
 * milliseconds in parseTimeControl, and the clocks then count in integers. goCommand reports the
 * clocks as the last charge left them, so each move has to be charged before the next command is
 * built.
 */
#include "match/time_control.h"

#include <cmath>
#include <cstdlib>

namespace {

std::string secondsText(int64_t ms) {
  std::string s = std::to_string(ms / 1000);
  if (int64_t frac = ms % 1000) {
    // Adding 1000 keeps the leading zeros: 50 gives "1050", then "050", then "05", so 60050 ms
    // prints as "60.05".
    std::string digits = std::to_string(1000 + frac).substr(1);
    while (digits.back() == '0') digits.pop_back();
    s += "." + digits;
  }
  return s;
}

// Seconds with an optional fraction, to whole milliseconds.
std::optional<int64_t> parseSeconds(const std::string& text) {
  // strtod alone would also take signs, exponents, leading blanks and "inf".
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return {};
  char* end = nullptr;
  double s = std::strtod(text.c_str(), &end);
  // The end test catches a second point, as in "1.2.3", and a lone ".", where nothing is
  // converted.
  if (*end != '\0' || s < 0 || s > 1e7) return {};
  // Rounded, not cut off, since a decimal such as 0.01 has no exact double.
  return static_cast<int64_t>(std::llround(s * 1000));
}

}  // namespace

std::string TimeControl::text() const {
  if (fixedMoveTime()) return "movetime " + std::to_string(moveTimeMs) + " ms";
  std::string s = movesPerPeriod ? std::to_string(movesPerPeriod) + "/" : "";
  s += secondsText(baseMs);
  if (incrementMs) s += "+" + secondsText(incrementMs);
  return s;
}

std::optional<TimeControl> parseTimeControl(const std::string& text) {
  TimeControl tc;
  std::string rest = text;
  if (size_t slash = rest.find('/'); slash != std::string::npos) {
    std::string moves = rest.substr(0, slash);
    // Four digits at most keep stoi within range.
    if (moves.empty() || moves.size() > 4 || moves.find_first_not_of("0123456789") != std::string::npos)
      return {};
    tc.movesPerPeriod = std::stoi(moves);
    if (tc.movesPerPeriod == 0) return {};
    rest = rest.substr(slash + 1);
  }
  std::string base = rest, increment;
  if (size_t plus = rest.find('+'); plus != std::string::npos) {
    base = rest.substr(0, plus);
    increment = rest.substr(plus + 1);
    if (increment.empty()) return {};
  }
  std::optional<int64_t> baseMs = parseSeconds(base);
  std::optional<int64_t> incMs = increment.empty() ? std::optional<int64_t>(0) : parseSeconds(increment);
  // Tested after rounding, so "0.0004" is refused too, as is "0+1" despite its increment.
  if (!baseMs || !incMs || *baseMs == 0) return {};
  tc.baseMs = *baseMs;
  tc.incrementMs = *incMs;
  return tc;
}

GameClock::GameClock(const TimeControl& tc) : tc_(tc) {
  for (Color c : {White, Black}) {
    remaining_[c] = tc.baseMs;
    movesToGo_[c] = tc.movesPerPeriod;
  }
}

std::string GameClock::goCommand(Color toMove) const {
  if (tc_.fixedMoveTime()) return "go movetime " + std::to_string(tc_.moveTimeMs);
  // Engines read a clock that ran out as no time at all.
  auto shown = [&](Color c) { return std::to_string(remaining_[c] > 0 ? remaining_[c] : 0); };
  std::string go = "go wtime " + shown(White) + " btime " + shown(Black);
  if (tc_.incrementMs)
    go += " winc " + std::to_string(tc_.incrementMs) + " binc " + std::to_string(tc_.incrementMs);
  if (tc_.movesPerPeriod) go += " movestogo " + std::to_string(movesToGo_[toMove]);
  return go;
}

bool GameClock::charge(Color c, int64_t elapsedMs) {
  if (tc_.fixedMoveTime()) return true;
  // Compared before the increment is added, so the increment cannot save a late move; using
  // exactly the time left is still in time. With 100 ms left, a 10 ms increment and a 150 ms move,
  // the result is false and the clock holds -40.
  bool inTime = elapsedMs <= remaining_[c];
  remaining_[c] -= elapsedMs;
  remaining_[c] += tc_.incrementMs;
  // Under "40/2" each side's 40th move adds another 2 s to what is left and sets the count back to
  // 40. Without periods the count stays 0.
  if (tc_.movesPerPeriod && --movesToGo_[c] == 0) {
    remaining_[c] += tc_.baseMs;
    movesToGo_[c] = tc_.movesPerPeriod;
  }
  return inTime;
}
