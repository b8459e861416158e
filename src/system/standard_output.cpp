/*
 * Writes and flushes each text under one process-wide lock, so concurrent texts cannot interleave.
 */
#include "system/standard_output.h"

#include <cstdio>
#include <mutex>

void writeStandardOutput(const std::string& text) {
  static std::mutex lock;
  std::lock_guard<std::mutex> held(lock);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
