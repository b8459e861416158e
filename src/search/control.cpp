/*
 * Stamps a search's start, picks how many nodes pass between looks at the clock, and at each look
 * turns elapsed time into a stop request. beginSearchControl has to run first, since elapsedMs
 * counts from the start it records.
 */
#include "search/control.h"

#include "search/time.h"
#include "search/tuning.h"
#include "system/clock.h"

int32_t elapsedMs(const SearchState& search) {
  const int64_t t = monotonicMs() - search.startTime;
  return t < INT32_MAX ? static_cast<int32_t>(t) : INT32_MAX;
}

void beginSearchControl(SearchState& search, const GoLimits& limits) {
  // Cleared here, so startSearch sets its own stopAtFirstPoll only after this call.
  search.aspirationFailLow = search.stopAtFirstPoll = false;
  search.stopOnPonderhit.store(false, std::memory_order_relaxed);
  search.pondering.store(limits.ponder, std::memory_order_relaxed);
  requestStop(search, false);
  search.nodesSincePoll = 0;
  search.startTime = monotonicMs();
  search.limits = limits;
  // The first limit that applies sets the interval, so a node limit outranks a move time or clock.
  if (limits.maxNodes != 0)
    search.nodesBetweenPolls =
        limits.maxNodes < PollPeriod ? static_cast<int32_t>(limits.maxNodes) : PollPeriod;
  else if (limits.moveTime > 0)
    // A fixed move time is kept to the millisecond: a strict interface
    // forfeits a move that comes late.
    search.nodesBetweenPolls = MoveTimePollPeriod;
  else if (limits.time == 0)
    search.nodesBetweenPolls = PollPeriod;
  else if (limits.time < ShortClockMs)
    search.nodesBetweenPolls = ShortClockPollPeriod;
  else if (limits.time < MediumClockMs)
    search.nodesBetweenPolls = MediumClockPollPeriod;
  else
    search.nodesBetweenPolls = PollPeriod;
}

void pollSearch(SearchState& search) {
  // Pondering is cleared too, or waitForStopCommand would go on holding back the answer.
  if (search.stopAtFirstPoll) {
    requestStop(search, true);
    search.pondering.store(false, std::memory_order_relaxed);
    return;
  }
  if (search.pondering.load(std::memory_order_relaxed)) return;
  const int32_t t = elapsedMs(search);

  // Past the target with the first root move unfinished, the search stops; after a fail low it may
  // run on to the hard limit.
  bool stillAtFirstMove =
      search.firstRootMove && !search.aspirationFailLow && t > search.budget.targetTime();
  bool noMoreTime = t > search.budget.hardLimit() || stillAtFirstMove;
  const GoLimits& l = search.limits;
  // The node limit is kept where the nodes are counted (countNode).
  if ((l.clockBound() && noMoreTime) || (l.moveTime != 0 && t >= l.moveTime))
    requestStop(search, true);
}
