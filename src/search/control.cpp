#include "search/control.h"

#include <string>

#include "search/time.h"
#include "search/tuning.h"
#include "shell/services.h"

int32_t elapsedMs() {
  const int64_t t = monotonicMs() - Search.startTime;
  return t < INT32_MAX ? static_cast<int32_t>(t) : INT32_MAX;
}

void beginSearchControl(const GoLimits& limits) {
  Search.aspirationFailLow = Search.quitRequest = Search.stopOnPonderhit = false;
  requestStop(false);
  Search.nodesSincePoll = 0;
  Search.startTime = monotonicMs();
  Search.limits = limits;
  if (limits.maxNodes != 0)
    Search.nodesBetweenPolls = limits.maxNodes < PollPeriod ? limits.maxNodes : PollPeriod;
  else if (limits.moveTime > 0)
    // A fixed move time is kept to the millisecond: a strict interface
    // forfeits a move that comes late.
    Search.nodesBetweenPolls = MoveTimePollPeriod;
  else if (limits.time == 0)
    Search.nodesBetweenPolls = PollPeriod;
  else if (limits.time < ShortClockMs)
    Search.nodesBetweenPolls = ShortClockPollPeriod;
  else if (limits.time < MediumClockMs)
    Search.nodesBetweenPolls = MediumClockPollPeriod;
  else
    Search.nodesBetweenPolls = PollPeriod;
}

void pollSearch() {
  int32_t t = elapsedMs();

  // Once a stop is decided no further line is read: a command that follows
  // "stop" belongs to the command loop. During the benchmark nothing is read,
  // so every position is searched to its limit.
  if (!isStopRequested() && !ignoreEndOfInput() && inputAvailable()) {
    std::string line;
    if (!readInputLine(line) || line == "quit") {
      Search.limits.ponder = false;
      requestStop(true);
      Search.quitRequest = true;
      return;
    }
    if (line == "stop") {
      requestStop(true);
      Search.limits.ponder = false;
    } else if (line == "ponderhit") {
      Search.limits.ponder = false;
      if (Search.stopOnPonderhit) requestStop(true);
    } else if (line == "isready")
      sendOutput("readyok\n");
  }

  if (t < 1000 || t < Search.lastInfoTime)
    Search.lastInfoTime = 0;
  else if (t - Search.lastInfoTime >= 1000) {
    Search.lastInfoTime = t;
    printMean();
    printHitRate();
  }

  if (Search.limits.ponder) return;

  bool stillAtFirstMove =
      Search.firstRootMove && !Search.aspirationFailLow && t > Search.budget.targetTime();
  bool noMoreTime = t > Search.budget.hardLimit() || stillAtFirstMove;
  const GoLimits& l = Search.limits;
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
  Search.quitRequest = true;
}
