// Search control: starting a search's clock and flags, the main worker's
// looks at the clock during a search, and the stop flag, all kept in the
// search's record.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/search_state.h"

// Before the main worker starts: the clock runs from here.
void beginSearchControl(SearchState& search, const GoLimits& limits);
// Every search.nodesBetweenPolls nodes of the main worker: the clock and the
// limits, which may stop the search.
void pollSearch(SearchState& search);
// Called at every node of the main worker: polls when the count comes round.
inline void countNodeTowardsPoll(SearchState& search) {
  if (++search.nodesSincePoll > search.nodesBetweenPolls) {
    search.nodesSincePoll = 0;
    pollSearch(search);
  }
}
int32_t elapsedMs(const SearchState& search);

inline bool isStopRequested(const SearchState& search) {
  return search.stopRequest.load(std::memory_order_relaxed);
}
inline void requestStop(SearchState& search, bool v) {
  search.stopRequest.store(v, std::memory_order_relaxed);
}
