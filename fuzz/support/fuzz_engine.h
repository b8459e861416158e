// Engine set-up shared by the fuzz targets and by the tests that replay
// their regression inputs.
#pragma once

#include <memory>
#include <string>

#include "shell/engine.h"

// An engine of its own for one input, the program-wide tables built: no
// input (its end comes at once), output captured, the book's picks fixed.
std::unique_ptr<Engine> makeFuzzEngine();

// Options that keep a search small and away from files: the smallest hash,
// no book, no log, and the given number of threads splitting as early as
// they may.
void tameSearchOptions(Engine& engine, int threads);

// A check that found a problem ends the run; libFuzzer keeps the input.
void failOn(const std::string& problem);
