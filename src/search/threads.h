// What the node search asks of the thread pool. While only the main thread
// searches, no thread is ever available, so a split is never offered and no
// split point can cut off; the pool fills these in when it arrives.
#pragma once

#include "board/types.h"

class MoveSelector;
class Position;
struct PlyState;

inline bool availableThreadExists(int /*master*/) { return false; }
// A split point in the thread's chain has been cut off.
inline bool cutoffAtSplitPoint(int /*threadId*/) { return false; }
inline int minimumSplitDepth() { return 2 * 4; }

// Threads taking part in the next search: woken at its start, parked at its end.
inline void wakeSearchThreads() {}
inline void parkSearchThreads() {}

// Hands the node's remaining moves to idle threads. Never called while
// availableThreadExists is false; returns whether a split took place.
inline bool split(Position& /*pos*/, PlyState* /*ss*/, Value& /*alpha*/, Value /*beta*/,
                  Value& /*bestValue*/, Move& /*bestMove*/, Depth /*depth*/, Move /*threatMove*/,
                  int /*moveCount*/, MoveSelector& /*picker*/, bool /*pvNode*/) {
  return false;
}
