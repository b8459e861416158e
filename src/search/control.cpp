#include "search/control.h"

#include <string>

#include "search/time.h"
#include "shell/services.h"

GoLimits SearchLimits;
int64_t searchStartTime = 0;
bool quitRequest = false;
bool stopOnPonderhit = false;
int32_t NodesBetweenPolls = 30000;
bool firstRootMove = false;
bool aspirationFailLow = false;
int32_t lastInfoTime = 0;

alignas(64) std::atomic<bool> stopRequest{false};
alignas(64) std::atomic<int32_t> persistentScore{0};
alignas(64) std::atomic<int32_t> stableScore{ValueNone};
alignas(64) std::atomic<bool> drawInWindow{false};
PollCounter nodesSincePoll;

int32_t elapsedMs() {
  const int64_t t = monotonicMs() - searchStartTime;
  return t < INT32_MAX ? static_cast<int32_t>(t) : INT32_MAX;
}

void beginSearchControl(const GoLimits& limits) {
  aspirationFailLow = quitRequest = stopOnPonderhit = false;
  requestStop(false);
  nodesSincePoll.count = 0;
  searchStartTime = monotonicMs();
  SearchLimits = limits;
  if (limits.maxNodes != 0)
    NodesBetweenPolls = limits.maxNodes < 30000 ? limits.maxNodes : 30000;
  else if (limits.moveTime > 0)
    // A fixed move time is kept to the millisecond: a strict interface
    // forfeits a move that comes late.
    NodesBetweenPolls = MoveTimePollPeriod;
  else if (limits.time == 0)
    NodesBetweenPolls = 30000;
  else if (limits.time < 1000)
    NodesBetweenPolls = 1000;
  else if (limits.time < 5000)
    NodesBetweenPolls = 5000;
  else
    NodesBetweenPolls = 30000;
}

void pollSearch() {
  int32_t t = elapsedMs();

  // Once a stop is decided no further line is read: a command that follows
  // "stop" belongs to the command loop. During the benchmark nothing is read,
  // so every position is searched to its limit.
  if (!isStopRequested() && !ignoreEndOfInput() && inputAvailable()) {
    std::string line;
    if (!readInputLine(line) || line == "quit") {
      SearchLimits.ponder = false;
      requestStop(true);
      quitRequest = true;
      return;
    }
    if (line == "stop") {
      requestStop(true);
      SearchLimits.ponder = false;
    } else if (line == "ponderhit") {
      SearchLimits.ponder = false;
      if (stopOnPonderhit) requestStop(true);
    } else if (line == "isready")
      sendOutput("readyok\n");
  }

  if (t < 1000 || t < lastInfoTime)
    lastInfoTime = 0;
  else if (t - lastInfoTime >= 1000) {
    lastInfoTime = t;
    printMean();
    printHitRate();
  }

  if (SearchLimits.ponder) return;

  bool stillAtFirstMove = firstRootMove && !aspirationFailLow && t > Budget.targetTime();
  bool noMoreTime = t > Budget.hardLimit() || stillAtFirstMove;
  const GoLimits& l = SearchLimits;
  // The node limit is kept where the nodes are counted (countNode).
  if ((!l.infinite && !l.maxDepth && !l.maxNodes && !l.moveTime && noMoreTime) ||
      (l.moveTime != 0 && t >= l.moveTime))
    requestStop(true);
}

void waitAfterSearch() {
  std::string line;
  while (readInputLine(line)) {
    if (line == "ponderhit" || line == "stop") return;
    if (line == "quit") break;
    if (line == "isready") sendOutput("readyok\n");
  }
  quitRequest = true;
}
