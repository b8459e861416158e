// The "bench" workload: fixed positions (or a FEN file) searched or
// perft-counted with given hash size, threads and limit; report on stderr.
#pragma once

#include <string>
#include <vector>

// Runs the bench with its arguments (up to six, as the usage text lists
// them) in an engine of its own, so that the count is the command line's
// whatever the caller's options and game; false with the reason when the
// FEN file cannot be read. The program-wide tables must be built.
bool runBench(const std::vector<std::string>& args, std::string& problem);

// The command line's bench: argv[0] is the program, argv[1] "bench", then
// the arguments. A file that cannot be read ends the program with status 1;
// at a console it waits for a word before it returns.
void benchmark(int argc, char* argv[]);
