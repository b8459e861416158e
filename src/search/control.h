// Search control: starting a search's clock and flags, the polls of the
// caller and the clock during a search, and the stop flag, all kept in the
// search's record.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/search_state.h"

struct Searcher;

void beginSearchControl(SearchState& search, const GoLimits& limits);
// Every search.nodesBetweenPolls main-thread nodes: the caller (its input),
// then the clock and the limits.
void pollSearch(Searcher& searcher);
// Called at every node of the main thread: polls when the count comes round.
inline void countNodeTowardsPoll(Searcher& searcher, SearchState& search) {
  if (++search.nodesSincePoll > search.nodesBetweenPolls) {
    search.nodesSincePoll = 0;
    pollSearch(searcher);
  }
}
int32_t elapsedMs(const SearchState& search);

inline bool isStopRequested(const SearchState& search) {
  return search.stopRequest.load(std::memory_order_relaxed);
}
inline void requestStop(SearchState& search, bool v) {
  search.stopRequest.store(v, std::memory_order_relaxed);
}
