// The correction of static values by what searches of the same pawn
// structure found.
#include <gtest/gtest.h>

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

TEST(CorrectionHistory, MovesTowardsWhatSearchesFind) {
  struct Case {
    Value raw, searched, settled;
  } cases[] = {
      // Measured against the corrected value, the entry settles halfway.
      {100, 140, 120},
      {100, 60, 80},
      {-30, -30, -30},
      // A larger misjudgement is left to the search: 64 at most either way.
      {0, 1000, 64},
      {0, -1000, -64},
  };
  for (const Case& c : cases) {
    CorrectionHistory h;
    // Whole steps may stop the entry a unit short.
    EXPECT_NEAR(settle(h, White, Structure, 20 * OnePly, c.raw, c.searched), c.settled, 1)
        << c.raw << " searched " << c.searched;
  }
}

TEST(CorrectionHistory, KeptApartBySideAndStructure) {
  CorrectionHistory h;
  EXPECT_EQ(h.corrected(White, Structure, 50), 50);
  settle(h, White, Structure, 20 * OnePly, 0, 1000);
  EXPECT_NEAR(h.corrected(White, Structure, 50), 114, 1);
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
  EXPECT_EQ(deep.corrected(White, Structure, 0), 4);  // 16/256 of the way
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
