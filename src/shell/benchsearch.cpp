// The benchmark's search step, kept apart so the search can take it over.
#include "shell/bench.h"

// TODO(search): build GoLimits from the three limits, run startSearch with an
// empty searchMoves and return its result. Until the search exists the
// benchmark skips these positions; the nodes counter stays 0.
bool benchSearch(Position&, int, int, uint64_t) { return true; }
