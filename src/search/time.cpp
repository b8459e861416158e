#include "search/time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "search/tuning.h"

namespace {

// How much a move at each game ply deserves, flat through the opening and
// falling towards the late endgame.
constexpr int PlyImportance[512] = {
    7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780, 7780,
    7780, 7780, 7780, 7780, 7778, 7778, 7776, 7776, 7776, 7773, 7770, 7768, 7766, 7763, 7757, 7751,
    7743, 7735, 7724, 7713, 7696, 7689, 7670, 7656, 7627, 7605, 7571, 7549, 7522, 7493, 7462, 7425,
    7385, 7350, 7308, 7272, 7230, 7180, 7139, 7094, 7055, 7010, 6959, 6902, 6841, 6778, 6705, 6651,
    6569, 6508, 6435, 6378, 6323, 6253, 6152, 6085, 5995, 5931, 5859, 5794, 5717, 5646, 5544, 5462,
    5364, 5282, 5172, 5078, 4988, 4901, 4831, 4764, 4688, 4609, 4536, 4443, 4365, 4293, 4225, 4155,
    4085, 4005, 3927, 3844, 3765, 3693, 3634, 3560, 3479, 3404, 3331, 3268, 3207, 3146, 3077, 3011,
    2947, 2894, 2828, 2776, 2727, 2676, 2626, 2589, 2538, 2490, 2442, 2394, 2345, 2302, 2243, 2192,
    2156, 2115, 2078, 2043, 2004, 1967, 1922, 1893, 1845, 1809, 1772, 1736, 1702, 1674, 1640, 1605,
    1566, 1536, 1509, 1479, 1452, 1423, 1388, 1362, 1332, 1304, 1289, 1266, 1250, 1228, 1206, 1180,
    1160, 1134, 1118, 1100, 1080, 1068, 1051, 1034, 1012, 1001, 980, 960, 945, 934, 916, 900,
    888, 878, 865, 852, 828, 807, 787, 770, 753, 744, 731, 722, 706, 700, 683, 676,
    671, 664, 652, 641, 634, 627, 613, 604, 591, 582, 568, 560, 552, 540, 534, 529,
    519, 509, 495, 484, 474, 467, 460, 450, 438, 427, 419, 410, 406, 399, 394, 387,
    382, 377, 372, 366, 359, 353, 348, 343, 337, 333, 328, 321, 315, 309, 303, 298,
    293, 287, 284, 281, 277, 273, 265, 261, 255, 251, 247, 241, 240, 235, 229, 218,
    217, 213, 212, 208, 206, 197, 193, 191, 189, 185, 184, 180, 177, 172, 170, 170,
    170, 166, 163, 159, 158, 156, 155, 151, 146, 141, 138, 136, 132, 130, 128, 125,
    123, 122, 118, 118, 118, 117, 115, 114, 108, 107, 105, 105, 105, 102, 97, 97,
    95, 94, 93, 91, 88, 86, 83, 80, 80, 79, 79, 79, 78, 76, 75, 72,
    72, 71, 70, 68, 65, 63, 61, 61, 59, 59, 59, 58, 56, 55, 54, 54,
    52, 49, 48, 48, 48, 48, 45, 45, 45, 44, 43, 41, 41, 41, 41, 40,
    40, 38, 37, 36, 34, 34, 34, 33, 31, 29, 29, 29, 28, 28, 28, 28,
    28, 28, 28, 27, 27, 27, 27, 27, 24, 24, 23, 23, 22, 21, 20, 20,
    19, 19, 19, 19, 19, 18, 18, 18, 18, 17, 17, 17, 17, 17, 16, 16,
    15, 15, 14, 14, 14, 12, 12, 11, 9, 9, 9, 9, 9, 9, 9, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 7, 6, 6, 6,
    6, 6, 6, 6, 6, 6, 6, 6, 5, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 3, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1,
};

int importance(int ply) { return PlyImportance[ply < 511 ? (ply > 0 ? ply : 0) : 511]; }

}  // namespace

int32_t shareOfTime(int32_t myTime, int movesToGo, int ply, ShareKind kind) {
  float thisMove = float(importance(ply));
  float others = 0;
  for (int i = 1; i < movesToGo; ++i) others += float(importance(ply + 2 * i));
  float ratio;
  if (kind == ShareKind::Optimum)
    ratio = thisMove / (thisMove + others);
  else {
    float ratio1 = MaxTimeRatio * thisMove / (MaxTimeRatio * thisMove + others);
    float ratio2 = (thisMove + MaxStealShare * others) / (thisMove + others);
    ratio = ratio1 < ratio2 ? ratio1 : ratio2;
  }
  double share = std::floor(float(myTime) * ratio);
  return share >= 2147483647.0 ? INT32_MAX : int32_t(share);
}

void TimeBudget::startBudget(const GoLimits& limits, int gamePly, const TimeOptions& options) {
  const int horizon = options.emergencyMoveHorizon;
  const int baseReserve = options.emergencyBaseTime;
  const int moveReserve = options.emergencyMoveTime;
  const int minimumTime = options.minimumThinkingTime;
  instabilityExtra = 0;
  optimum = maximum = limits.time;
  if (gamePly < 0) gamePly = 0;  // a FEN move number of 0 or less

  int steps = limits.movesToGo != 0 && limits.movesToGo < TimeHorizonMoves ? limits.movesToGo
                                                                          : TimeHorizonMoves;
  for (int k = 1; k <= steps; ++k) {
    // 64-bit so that absurd clock values cannot overflow.
    int64_t hypothetical = int64_t(limits.time) + int64_t(limits.increment) * (k - 1) -
                           baseReserve - int64_t(moveReserve) * (k < horizon ? k : horizon);
    hypothetical = std::clamp<int64_t>(hypothetical, 0, INT32_MAX);
    int64_t opt = int64_t(shareOfTime(int32_t(hypothetical), k, gamePly, ShareKind::Optimum)) +
                  minimumTime;
    int64_t max = int64_t(shareOfTime(int32_t(hypothetical), k, gamePly, ShareKind::Maximum)) +
                  minimumTime;
    if (opt < optimum) optimum = int32_t(opt);
    if (max < maximum) maximum = int32_t(max);
  }
  // The minimum thinking time comes on top of the shares, so with a clock of
  // a few milliseconds the plan would reach past the flag. Leave a margin for
  // the answer to reach the interface: at most the clock less FlagMarginMs,
  // and never more than half of it.
  if (limits.time > 0) {
    const int32_t cap = limits.time - std::min(limits.time / 2, FlagMarginMs);
    if (maximum > cap) maximum = cap;
    if (optimum > cap) optimum = cap;
  }
  if (options.ponder)
    optimum = int32_t(std::min<int64_t>(int64_t(optimum) + optimum / PonderTimeDivisor, INT32_MAX));
  if (optimum > maximum) optimum = maximum;
  keepEnoughForLaterMoves(limits, options);
}

// With a short clock the minimum thinking time outruns a small increment, so
// the clock drains move by move and the game is lost on time after a hundred
// moves. Plan no move that leaves the clock below what the later moves need:
// for each, its overhead and a shortest search, less its increment.
void TimeBudget::keepEnoughForLaterMoves(const GoLimits& limits, const TimeOptions& options) {
  if (limits.time <= 0) return;
  const int horizon = options.emergencyMoveHorizon;
  const int64_t need = int64_t(options.moveOverhead) + ShortestMoveMs;
  const int64_t later = limits.movesToGo > 0 ? std::min(limits.movesToGo - 1, horizon) : horizon;
  const int64_t reserve = need + later * std::max<int64_t>(0, need - limits.increment);
  // The increment comes only after the move, so the clock itself bounds it.
  const int64_t cap =
      std::clamp<int64_t>(int64_t(limits.time) + limits.increment - reserve, 0, limits.time);
  if (maximum > cap) maximum = int32_t(cap);
  if (optimum > cap) optimum = int32_t(cap);
}

void takeMoveOverhead(GoLimits& limits, int overhead) {
  for (int32_t* t : {&limits.time, &limits.moveTime})
    if (*t > 0) *t = int32_t(std::max<int64_t>(1, int64_t(*t) - overhead));
}
