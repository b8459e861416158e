// Search control: starting a search's clock and flags, the input polling
// during a search, and the stop flag, all kept in the search's record.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/search_state.h"

void beginSearchControl(const GoLimits& limits);
// Every Search.nodesBetweenPolls main-thread nodes: input, clock and limits.
void pollSearch();
// Called at every node of the main thread: polls when the count comes round.
inline void countNodeTowardsPoll() {
  if (++Search.nodesSincePoll > Search.nodesBetweenPolls) {
    Search.nodesSincePoll = 0;
    pollSearch();
  }
}
// Holds "bestmove" back after a ponder or infinite search ended by itself.
void waitAfterSearch();
int32_t elapsedMs();

inline bool isStopRequested() { return Search.stopRequest.load(std::memory_order_relaxed); }
inline void requestStop(bool v) { Search.stopRequest.store(v, std::memory_order_relaxed); }
