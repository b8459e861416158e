// Search-wide control: the stop flag and the values iterative deepening hands
// down to the node search, and the input polling during a search. Written by
// the main thread only; the shared ones are atomics the other threads read.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "search/limits.h"

// Every search thread reads the flags below at every node, while the main
// thread counts its nodes at every node: the counter and each flag get cache
// lines of their own, or the counting would evict the flags from every core.
struct alignas(64) PollCounter {
  int32_t count = 0;
};

extern GoLimits SearchLimits;  // its ponder field is the current ponder mode
extern int64_t searchStartTime;  // monotonic milliseconds
extern std::atomic<bool> stopRequest;
extern bool quitRequest;
extern bool stopOnPonderhit;
extern PollCounter nodesSincePoll;
extern int32_t NodesBetweenPolls;
// Node searches between polls in a search of fixed move time: about a
// millisecond at this engine's speed.
constexpr int32_t MoveTimePollPeriod = 256;
extern bool firstRootMove;
extern bool aspirationFailLow;
extern std::atomic<int32_t> persistentScore;
extern std::atomic<int32_t> stableScore;
extern std::atomic<bool> drawInWindow;
extern int32_t lastInfoTime;

void beginSearchControl(const GoLimits& limits);
// Every NodesBetweenPolls main-thread nodes: input, clock and limits.
void pollSearch();
// Holds "bestmove" back after a ponder or infinite search ended by itself.
void waitAfterSearch();
int32_t elapsedMs();

inline bool isStopRequested() { return stopRequest.load(std::memory_order_relaxed); }
inline void requestStop(bool v) { stopRequest.store(v, std::memory_order_relaxed); }
