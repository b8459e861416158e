#include "shell/services.h"

#include <cstdio>
#include <mutex>

std::string engineInfo() {
  return std::string(EngineName) + " " + EngineVersion + " " + EngineBasedOn + " 64bit";
}

void writeStandardOutput(const std::string& text) {
  // Engines of one process may write at once; each text stays whole.
  static std::mutex lock;
  std::lock_guard<std::mutex> held(lock);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
