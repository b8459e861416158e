/*
 * Finds a program next to the running one through Linux's /proc/self/exe link.
 */
#include "match/program_path.h"

#include <unistd.h>

std::string programBeside(const std::string& name) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./" + name;
  // readlink writes no terminator.
  std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + name;
}
