// Engine set-up shared by the fuzz targets and by the tests that replay
// their regression inputs.
#pragma once

#include <string>

// Program-wide tables, built once; output is captured from then on. The
// thread pool is started only for targets that search with several threads.
void prepareEngine(bool withThreadPool);

// Options that keep a search small and away from files: the smallest hash,
// no book, no log, and the given number of threads splitting as early as
// they may.
void tameSearchOptions(int threads);

// A check that found a problem ends the run; libFuzzer keeps the input.
void failOn(const std::string& problem);
