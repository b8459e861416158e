/*
 * Asks the standard library for the processor count, then the system if that gives 0, and clamps
 * the answer to 1..32.
 */
#include "system/processors.h"

#include <unistd.h>

#include <thread>

int cpuCountFrom(int reported) {
  if (reported > 32) return 32;
  return reported < 1 ? 1 : reported;
}

int cpuCount() {
  long n = std::thread::hardware_concurrency();
  if (n <= 0) n = sysconf(_SC_NPROCESSORS_ONLN);
  // Capped while still a long, so the cast to int cannot overflow.
  return cpuCountFrom(n > 64 ? 64 : static_cast<int>(n));
}
