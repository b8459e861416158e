/*
 * Reads the system clock for the time of day and the steady clock for intervals, both cut to whole
 * milliseconds.
 */
#include "system/clock.h"

#include <chrono>

int64_t currentTimeMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
