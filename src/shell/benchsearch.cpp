// The benchmark's search step, kept apart so the search can take it over.
#include <climits>

#include "shell/bench.h"
#include "shell/uci.h"

bool benchSearch(Position& pos, int maxDepth, int moveTime, uint64_t maxNodes) {
  GoLimits limits;
  limits.maxDepth = maxDepth;
  limits.moveTime = moveTime;
  limits.maxNodes = maxNodes > uint64_t(INT_MAX) ? INT_MAX : static_cast<int32_t>(maxNodes);
  SearchMoves searchMoves;
  return searchWithOptions(pos, limits, searchMoves);
}
