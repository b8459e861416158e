// The UCI command loop: one line at a time from the input layer, dispatched
// on its first word.
#pragma once

#include <istream>
#include <string>

#include "board/position.h"
#include "search/limits.h"

inline constexpr const char* StartFEN =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Reads commands until "quit" or the end of input.
void uciLoop();
// Runs one command line on the root position; false when the loop must end.
bool executeCommand(Position& root, const std::string& line);

// A search of the root with the options as the table holds them now; once
// the search has cleared the transposition table, "Clear Hash" reads false
// again. False when the program is to end.
bool searchWithOptions(Position& root, const GoLimits& limits, const SearchMoves& searchMoves);

// Handlers, given the tokens after the command word.
void positionCommand(Position& root, std::istream& args);
void setoptionCommand(std::istream& args);
