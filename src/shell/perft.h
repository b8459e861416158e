// The "perft" command: the leaf count of the legal move tree with its time.
#pragma once

#include <cstdint>
#include <istream>

#include "board/position.h"
#include "movegen/perft.h"

// "perft <plies>": prints the count, the time and the speed.
void perftCommand(Position& root, std::istream& args);

// Nodes per second for a report; an elapsed time of 0 ms counts as 1 ms and
// the result saturates at the 32-bit bounds.
int nodesPerSecond(uint64_t nodes, int elapsedMs);
