// The two clocks of the program.
#pragma once

#include <cstdint>

// Seconds since the epoch * 1000 + milliseconds: the time of day, for seeds.
int64_t currentTimeMs();
// Milliseconds from a fixed point in the past, never stepped by changes of
// the time of day: everything that measures time uses it.
int64_t monotonicMs();
