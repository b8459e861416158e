#include "shell/perft.h"

#include <string>

#include "system/clock.h"

int nodesPerSecond(uint64_t nodes, int elapsedMs) {
  // A 0 ms run would divide by zero; and converting a double beyond the
  // int range is undefined, so the rate saturates.
  double seconds = (elapsedMs > 0 ? elapsedMs : 1) / 1000.0;
  double rate = static_cast<double>(nodes) / seconds;
  if (rate >= 2147483647.0) return 2147483647;
  return static_cast<int>(rate);
}

std::string perftCommand(Position& root, std::istream& args) {
  int plies;
  if (!(args >> plies)) return "";
  // Beyond a few hundred plies no count ever finishes; the clamp only keeps
  // the doubling from overflowing.
  if (plies > 1000) plies = 1000;
  if (plies < -1000) plies = -1000;

  const int64_t start = monotonicMs();
  uint64_t n = perftCount(root, OnePly * plies);
  const int ms = static_cast<int>(monotonicMs() - start);

  return "\nNodes " + std::to_string(n) + "\nTime (ms) " + std::to_string(ms) +
         "\nNodes/second " + std::to_string(nodesPerSecond(n, ms)) + "\n";
}
