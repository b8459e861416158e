// The "perft" command: the leaf count of the legal move tree with its time.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "board/position.h"
#include "movegen/perft.h"

// "perft <plies>": the count, the time and the speed, as printed; nothing
// when the plies cannot be read.
std::string perftCommand(Position& root, std::istream& args);

// Nodes per second for a report; an elapsed time of 0 ms counts as 1 ms and
// the result saturates at the 32-bit bounds.
int nodesPerSecond(uint64_t nodes, int elapsedMs);
