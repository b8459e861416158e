// Games of a match in Portable Game Notation, for looking at them later.
#pragma once

#include <string>

#include "match/game_runner.h"

// One game with its tags and algebraic moves, ending in an empty line.
std::string pgnText(const GameRecord& record, const std::string engineNames[2], const TimeControl& tc);
