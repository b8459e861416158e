// The correction of static values by what searches of the same pawn
// structure found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "search/correction.h"

namespace {
constexpr Key Structure = 0x9e3779b97f4a7c15ULL;

// The same search result again and again, against the corrected value each
// time, as the search sees it.
Value settle(CorrectionHistory& h, Color c, Key key, Depth depth, Value raw, Value searched) {
  for (int i = 0; i < 500; ++i) h.update(c, key, depth, searched, h.corrected(c, key, raw));
  return h.corrected(c, key, raw);
}
}  // namespace

// Searches that keep finding another value move the corrected value towards
// it, never past it, and only by a bounded amount either way; a search that
// agrees with the static value leaves it alone.
TEST(CorrectionHistory, MovesTowardsWhatSearchesFind) {
  struct Case {
    Value raw, searched;
  } cases[] = {{100, 140}, {100, 60}, {-30, -30}, {0, 1000}, {0, -1000}, {-200, 50}};
  Value largest = 0;
  for (const Case& c : cases) {
    CorrectionHistory h;
    const Value settled = settle(h, White, Structure, 20 * OnePly, c.raw, c.searched);
    SCOPED_TRACE(std::to_string(c.raw) + " searched " + std::to_string(c.searched));
    if (c.searched == c.raw) {
      EXPECT_EQ(settled, c.raw);
    }
    if (c.searched > c.raw) {
      EXPECT_GT(settled, c.raw);
      EXPECT_LE(settled, c.searched);
    }
    if (c.searched < c.raw) {
      EXPECT_LT(settled, c.raw);
      EXPECT_GE(settled, c.searched);
    }
    largest = std::max(largest, std::abs(settled - c.raw));
  }
  // A larger misjudgement is left to the search: the correction has a bound.
  CorrectionHistory up, down;
  const Value most = settle(up, White, Structure, 20 * OnePly, 0, 1000);
  EXPECT_LT(most, 1000);
  EXPECT_EQ(settle(down, White, Structure, 20 * OnePly, 0, -1000), -most);
  EXPECT_EQ(largest, most);
}

TEST(CorrectionHistory, KeptApartBySideAndStructure) {
  CorrectionHistory h;
  EXPECT_EQ(h.corrected(White, Structure, 50), 50);
  const Value most = settle(h, White, Structure, 20 * OnePly, 0, 1000);
  EXPECT_EQ(h.corrected(White, Structure, 50), 50 + most);
  EXPECT_EQ(h.corrected(Black, Structure, 50), 50);
  EXPECT_EQ(h.corrected(White, Structure + 1, 50), 50);
  h.reset();
  EXPECT_EQ(h.corrected(White, Structure, 50), 50);
}

TEST(CorrectionHistory, DeepSearchesWeighMore) {
  CorrectionHistory shallow, deep;
  shallow.update(White, Structure, DepthZero, 64, 0);
  deep.update(White, Structure, 20 * OnePly, 64, 0);
  EXPECT_LT(shallow.corrected(White, Structure, 0), deep.corrected(White, Structure, 0));
  EXPECT_LT(deep.corrected(White, Structure, 0), 64);  // one search moves it part of the way
}

TEST(CorrectionHistory, LeavesKnownResultsAlone) {
  CorrectionHistory h;
  settle(h, White, Structure, 20 * OnePly, 0, 1000);
  EXPECT_EQ(h.corrected(White, Structure, ValueKnownWin), ValueKnownWin);
  EXPECT_EQ(h.corrected(White, Structure, -ValueKnownWin - 5), -ValueKnownWin - 5);
  // Nor does a correction make one.
  EXPECT_EQ(h.corrected(White, Structure, ValueKnownWin - 10), ValueKnownWin - 1);
  settle(h, White, Structure, 20 * OnePly, 0, -1000);
  EXPECT_EQ(h.corrected(White, Structure, -ValueKnownWin + 10), -ValueKnownWin + 1);
}
