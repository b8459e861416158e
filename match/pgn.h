// Games of a match in Portable Game Notation, for looking at them later.
#pragma once

#include <string>

#include "match/game_runner.h"

// The comment after a move, as tournament managers write it and tools that
// turn games into training data read it: "+0.31/12 0.105s" (score in pawns
// for the side that moved / depth, time), "+M5/20 0.050s" or "-M3/..."
// for mates, the time alone when the engine gave no score.
std::string moveCommentText(const MoveNote& note);

// One game with its tags, algebraic moves and their comments, ending in an
// empty line.
std::string pgnText(const GameRecord& record, const std::string engineNames[2], const TimeControl& tc);
// The same with the TimeControl tag's value given.
std::string pgnText(const GameRecord& record, const std::string engineNames[2],
                    const std::string& timeControlTag);
// The TimeControl tag of a match: "40/120", "60+0.5", "1/0.05" for a fixed
// time a move, "-" (none) when both engines play by nodes.
std::string pgnTimeControlTag(const GameRules& rules);
