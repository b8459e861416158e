// Playing below full strength. "UCI_LimitStrength" with "UCI_Elo", and a
// "Skill Level" below 20, both land on one Elo scale, calibrated by games
// against a fixed opponent. A weakened search is cut at a node count that
// grows exponentially with the Elo (strength grows about linearly with the
// logarithm of the nodes) and searches several lines at once; the move
// played is drawn among those lines by a softmax over their scores, hotter
// at the lower levels, and a line too far below the best is never drawn, so
// the mistakes are those a weaker player makes, not pieces given away.
// Such a search ends within milliseconds; under a clock its "bestmove" is
// held back for part of the time a full-strength search would take, after
// the move is chosen, so the wait changes nothing that is played.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "board/zobrist.h"

struct GoLimits;
struct RootMoveInfo;
struct TimeBudget;

// The UCI_Elo range: the customary least, and the Elo of the strongest
// step the games measured.
constexpr int MinStrengthElo = 1320;
constexpr int MaxStrengthElo = 3036;

struct StrengthPlan {
  bool weakened = false;  // false: full strength, nothing below applies
  double step = 0;        // the internal parameter, 0 to TopStrengthStep
  int64_t nodes = 0;      // the most nodes a move may take
  double temperature = 0; // of the softmax, in Value units
  Value margin = 0;       // lines further below the best are never chosen

  bool operator==(const StrengthPlan&) const = default;
};

// The Elo of a "Skill Level" below MaxSkillLevel, spread evenly over the
// UCI_Elo range.
int skillLevelElo(int level);
// The internal step that plays at `elo` (clamped to the range), by linear
// interpolation in the calibration table.
double strengthStepForElo(int elo);
StrengthPlan strengthPlanForStep(double step);
// The plan for the options: the weaker of the two when both ask for less
// than full strength.
StrengthPlan strengthPlan(bool limitStrength, int elo, int skillLevel);

// The node limit of a search: the plan's, or the caller's when smaller.
// None is added to an infinite search, which only the caller ends.
int64_t weakenedNodeLimit(int64_t requested, bool infinite, const StrengthPlan& plan);

// Which of the first `count` root moves (best first) to play: drawn with
// the generator, which first skips `skip` draws so that games differ.
// Lines without a score are passed over; 0 when no line has one.
int pickWeakenedLine(const RootMoveInfo* lines, int count, const StrengthPlan& plan,
                     KeyGenerator& random, int skip);

// How many milliseconds after "go" a weakened search answers at the
// earliest (0: as soon as it ends). Under a clock StrengthTimeShare of the
// optimum planned for the move, which is never more than a full-strength
// search may take; a fixed "movetime" as given, as at full strength. A
// search bound by nodes or depth, an infinite one and a ponder are not held
// (the last two wait for "stop" or "ponderhit" already). `limits` and
// `budget` are the search's, the move overhead taken off.
int64_t weakenedAnswerTime(const StrengthPlan& plan, const GoLimits& limits,
                           const TimeBudget& budget);
