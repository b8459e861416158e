// The "bench" workload: fixed positions (or a FEN file) searched or
// perft-counted with given hash size, threads and limit; report on stderr.
#pragma once


// argv[0] is the program, argv[1] "bench", then up to five arguments. The
// program-wide tables must be built.
void benchmark(int argc, char* argv[]);
