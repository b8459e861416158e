// Move text: coordinate notation for the interface, algebraic notation and
// the formatted line of the search log.
#pragma once

#include <string>

#include "board/position.h"

std::string moveToUci(Move m, bool chess960);
// The legal move of the position whose UCI text is exactly `text`, or NoMove.
Move moveFromUci(const Position& pos, const std::string& text);
// Position is that before m; it is returned unchanged.
std::string moveToSan(Position& pos, Move m);
std::string logScoreText(Value v);
std::string timeText(int64_t ms);
// pv ends with NoMove; the position is returned unchanged.
std::string prettyPv(Position& pos, int depth, Value score, int64_t timeMs, uint64_t nodes,
                     const Move* pv);
