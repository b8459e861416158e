// Counting the leaves of the legal move tree.
#pragma once

#include <cstdint>
#include <istream>

#include "board/position.h"

// Leaf count to `depth` half plies (OnePly per move); at one ply or less the
// legal moves are counted without being made. The position is unchanged.
uint64_t perftCount(Position& pos, Depth depth);

// "perft <plies>": prints the count, the time and the speed.
void perftCommand(Position& root, std::istream& args);

// Nodes per second for a report; an elapsed time of 0 ms counts as 1 ms and
// the result saturates at the 32-bit bounds.
int nodesPerSecond(uint64_t nodes, int elapsedMs);
