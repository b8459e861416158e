// Counting the leaves of the legal move tree: the move generator's own
// check against known counts.
#pragma once

#include <cstdint>

#include "board/position.h"

// Leaf count to `depth` half plies (OnePly per move); at one ply or less the
// legal moves are counted without being made. The position is unchanged.
uint64_t perftCount(Position& pos, Depth depth);
