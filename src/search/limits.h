// The limits of one search as the "go" command gives them.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "board/position.h"

// Every number as "go" gives it, a 64-bit count: three billion nodes or a
// clock of a month are real requests.
struct GoLimits {
  int64_t time = 0;
  int64_t increment = 0;
  int64_t movesToGo = 0;
  int64_t moveTime = 0;
  int64_t maxDepth = 0;
  int64_t maxNodes = 0;
  // "softnodes": no new iteration once this many nodes are searched (the
  // data generator's limit: an iteration is finished, not cut); "nodes"
  // stays the hard limit.
  int64_t softNodes = 0;
  bool infinite = false;
  bool ponder = false;

  // Nothing but "stop", a count or a depth ends the search: no clock, no
  // move time.
  bool untimed() const { return infinite || maxNodes || softNodes || maxDepth; }
  // The clock alone decides when the search stops.
  bool clockBound() const { return !untimed() && !moveTime; }
};

// Root-move restriction: up to MaxMoves - 1 moves ended by NoMove; an empty
// list (first entry NoMove) restricts nothing.
struct SearchMoves {
  Move moves[MaxMoves] = {NoMove};
  bool empty() const { return moves[0] == NoMove; }
};

// Reads the rest of a "go" line. A number is an optional sign and decimal
// digits, the whole word; one beyond 64 bits saturates. A word after a
// keyword that is no number ends the parsing; what was read before it is
// kept.
// The number a word gives as parseGo reads it; false when it is none.
bool readGoNumber(const std::string& word, int64_t& value);

void parseGo(const Position& pos, std::istream& tokens, GoLimits& limits, SearchMoves& searchMoves);
