// Time controls of a match and the two clocks of one game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/types.h"

struct TimeControl {
  // A clock game: `baseMs` for `movesPerPeriod` moves, then the same again
  // (0: the whole game is one period), plus `incrementMs` after every move.
  int movesPerPeriod = 0;
  int64_t baseMs = 0;
  int64_t incrementMs = 0;
  // A fixed time a move instead of a clock, when non-zero.
  int64_t moveTimeMs = 0;

  bool fixedMoveTime() const { return moveTimeMs > 0; }
  std::string text() const;
};

// "1+0.01" (1 s and 10 ms a move), "40/2" (40 moves in 2 s, repeating),
// "40/60+0.5", "10": seconds, with decimals. Nothing on a malformed text.
std::optional<TimeControl> parseTimeControl(const std::string& text);

// Both sides' clocks. Each side's time runs from the "go" sent to it until
// its "bestmove" is read; the increment is added after the move.
class GameClock {
 public:
  explicit GameClock(const TimeControl& tc);

  int64_t remainingMs(Color c) const { return remaining_[c]; }
  // Moves left in c's current period; 0 when the game is one period.
  int movesToGo(Color c) const { return movesToGo_[c]; }
  // The time c may use for this move: its clock, or the fixed move time.
  int64_t allowedMs(Color c) const { return tc_.fixedMoveTime() ? tc_.moveTimeMs : remaining_[c]; }
  // The limits after "go" for a move of `toMove`.
  std::string goCommand(Color toMove) const;
  // Charges c for a move that took `elapsedMs` and starts the next period
  // when one is due. False when c's flag fell: a clock game's move took
  // longer than the clock showed. Fixed move times are judged by the caller,
  // who knows its margin.
  bool charge(Color c, int64_t elapsedMs);

 private:
  TimeControl tc_;
  int64_t remaining_[2];
  int movesToGo_[2];
};
