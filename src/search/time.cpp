#include "search/time.h"

#include <algorithm>
#include <cstdint>

#include "search/tuning.h"

namespace {

int64_t clamp32(double t) {
  return t >= double(INT32_MAX) ? INT32_MAX : t <= 0 ? 0 : int64_t(t);
}

// Clocks and increments beyond a few decades plan as that much: the sums
// below stay far inside 64 bits, and no budget reaches so far anyway.
constexpr int64_t LongestClockMs = int64_t(1) << 40;

int64_t plannedClock(int64_t t) { return std::min(t, LongestClockMs); }
int64_t plannedIncrement(const GoLimits& limits) {
  return std::clamp<int64_t>(limits.increment, 0, LongestClockMs);
}

// With a short clock the minimum thinking time outruns a small increment, so
// the clock drains move by move and the game is lost on time after a hundred
// moves. The most a move may take leaves the clock what the later moves
// need: for each, its overhead and a shortest search, less its increment.
int64_t keepForLaterMoves(const GoLimits& limits, const TimeOptions& options) {
  const int64_t need = int64_t(options.moveOverhead) + ShortestMoveMs;
  const int64_t later =
      limits.movesToGo > 0
          ? std::min<int64_t>(limits.movesToGo - 1, options.emergencyMoveHorizon)
          : options.emergencyMoveHorizon;
  const int64_t time = plannedClock(limits.time), increment = plannedIncrement(limits);
  const int64_t reserve = need + later * std::max<int64_t>(0, need - increment);
  // The increment comes only after the move, so the clock itself bounds it.
  return std::clamp<int64_t>(time + increment - reserve, 0, time);
}

}  // namespace

int suddenDeathMoves(int gamePly) {
  const int moves = SuddenDeathMoves - std::max(gamePly, 0) / SuddenDeathShrinkPlies;
  return std::max(moves, SuddenDeathLeastMoves);
}

double stopScale(const IterationSignals& s) {
  const double changes = 1 + ChangeWeight * std::clamp(s.bestMoveChanges, 0.0, ChangeMost);
  const double fall =
      1 + FallMost * std::clamp(double(s.scoreDrop) / double(FallUnit), 0.0, 1.0);
  const double share = std::clamp(s.bestMoveNodeShare, 0.0, 1.0);
  const double nodes = 1 + NodeShareWeight * (NodeShareEven - share);
  const double stable = s.stableIterations >= StableIterationsLong ? StableFactorLong
                        : s.stableIterations >= StableIterations   ? StableFactor
                                                                   : 1.0;
  return std::clamp(StopShare * changes * fall * nodes * stable, StopScaleLeast, StopScaleMost);
}

void TimeBudget::startBudget(const GoLimits& limits, int gamePly, const TimeOptions& options) {
  scale = 1;
  if (limits.time <= 0) {  // no clock, or one already run out: stop at once
    optimum = maximum = int32_t(std::max<int64_t>(limits.time, INT32_MIN));
    return;
  }

  const int64_t time = plannedClock(limits.time);
  const int64_t increment = plannedIncrement(limits);
  const int64_t overhead = std::max(options.moveOverhead, 0);
  const int moves = limits.movesToGo > 0
                        ? int(std::min<int64_t>(limits.movesToGo, TimeHorizonMoves))
                        : suddenDeathMoves(gamePly);

  // The time these moves share: the clock, the later moves' increments (in
  // part), less the later moves' overhead (this move's is off the clock).
  double pool = double(time) + IncrementWeight * double(increment) * (moves - 1) -
                double(overhead) * (moves - 1);
  double reserve =
      std::min(double(options.emergencyBaseTime) +
                   double(options.emergencyMoveTime) * std::min(moves, options.emergencyMoveHorizon),
               ReserveClockShare * std::max(pool, 0.0));
  // The control's reserve is kept on the clock: a share of the clock's time
  // a move at the period's start, whatever the increments. A clock that has
  // gained time since raises it.
  if (limits.movesToGo > 0) {
    const double perMove = double(time) / moves;
    const bool newPeriod = lastMovesToGo == 0 || limits.movesToGo >= lastMovesToGo;
    periodMoveTime = newPeriod ? perMove : std::max(periodMoveTime, perMove);
    const double control =
        periodMoveTime * (ControlReserveShare + LaterMoveReserveShare * (moves - 1));
    // A clock already below the reserve (a slow interface) still leaves the
    // move half its even share.
    reserve = std::max(reserve, std::min(control, double(time) * (1 - 0.5 / moves)));
  }
  lastMovesToGo = std::max<int64_t>(limits.movesToGo, 0);
  pool -= reserve;

  double opt = std::max(pool, 0.0) / moves;
  if (options.ponder) opt += opt / PonderTimeDivisor;
  // The floor only as far as the clock affords it: on a clock of a second
  // it would spend the whole game's time in the first moves and leave the
  // rest to be played at no depth.
  opt = std::max(opt, std::min(double(options.minimumThinkingTime), double(time) / (2.0 * moves)));
  double max = opt * MaxOverOptimum;

  // The limits of the clock: a share of it, the reserve kept, and the
  // margin for the answer to reach the interface (never more than half of a
  // clock of a few milliseconds).
  const double clockShare = double(time) / std::min(moves, MaxClockDivisor);
  max = std::min({max, clockShare, double(time) - reserve});
  const int64_t cap = std::min(time - std::min<int64_t>(time / 2, FlagMarginMs),
                               keepForLaterMoves(limits, options));
  maximum = int32_t(std::min(clamp32(max), cap));
  optimum = int32_t(std::min(clamp32(opt), int64_t(maximum)));
}

void takeMoveOverhead(GoLimits& limits, int overhead) {
  for (int64_t* t : {&limits.time, &limits.moveTime})
    if (*t > 0) *t = std::max<int64_t>(1, *t - overhead);
}
