// The limits of one search as the "go" command gives them.
#pragma once

#include <istream>

#include "board/position.h"

struct GoLimits {
  int32_t time = 0;
  int32_t increment = 0;
  int32_t movesToGo = 0;
  int32_t moveTime = 0;
  int32_t maxDepth = 0;
  int32_t maxNodes = 0;
  bool infinite = false;
  bool ponder = false;
};

// Root-move restriction: up to MaxMoves - 1 moves ended by NoMove; an empty
// list (first entry NoMove) restricts nothing.
struct SearchMoves {
  Move moves[MaxMoves] = {NoMove};
  bool empty() const { return moves[0] == NoMove; }
};

// Reads the rest of a "go" line. A number that cannot be read ends the
// parsing; what was read before it is kept.
void parseGo(const Position& pos, std::istream& tokens, GoLimits& limits, SearchMoves& searchMoves);
