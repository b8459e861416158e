// Games of a match in Portable Game Notation, for looking at them later.
#pragma once

#include <string>

#include "match/game_runner.h"

// One game with its tags and algebraic moves, ending in an empty line.
std::string pgnText(const GameRecord& record, const std::string engineNames[2], const TimeControl& tc);
// The same with the TimeControl tag's value given.
std::string pgnText(const GameRecord& record, const std::string engineNames[2],
                    const std::string& timeControlTag);
// The TimeControl tag of a match: "40/120", "60+0.5", "1/0.05" for a fixed
// time a move, "-" (none) when both engines play by nodes.
std::string pgnTimeControlTag(const GameRules& rules);
