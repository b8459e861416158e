// The "bench" workload: fixed positions (or a FEN file) searched or
// perft-counted with given hash size, threads and limit; report on stderr.
#pragma once

#include <cstdint>

#include "board/position.h"

// argv[0] is the program, argv[1] "bench", then up to five arguments.
void benchmark(int argc, char* argv[]);

// Searches one benchmark position with the given limits (zero means none)
// and returns false when "quit" arrived during the search.
bool benchSearch(Position& pos, int maxDepth, int moveTime, uint64_t maxNodes);
