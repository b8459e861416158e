// Where self-play games start: a Chess960 or double-Chess960 start, the
// start position or a line of an openings file, then a few random legal
// plies, all drawn from a seed so that the same seed and game number give
// the same start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

constexpr const char* StartPositionFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct StartRules {
  // Shares of all games; the rest are standard chess.
  double chess960Share = 0;
  double doubleChess960Share = 0;  // each side's back rank drawn on its own
  int chess960PliesMin = 4;        // random plies after either
  int chess960PliesMax = 8;
  std::vector<std::string> openings;  // FENs; none: always the start position
  double startPositionShare = 0.5;    // of the standard games, when there are openings
  int startPositionPlies = 8;         // random plies after the start position
  int openingPliesMin = 2;            // and after an opening line
  int openingPliesMax = 4;
};

struct GameStart {
  std::string fen;
  bool chess960 = false;
  std::vector<Move> randomPlies;  // played from `fen`; no game ends among them
};

// The start of game `game` (from 0) for `seed`. The board tables must have
// been built.
GameStart drawStart(const StartRules& rules, uint64_t seed, uint64_t game);
