// The win/draw/loss chances shown beside a score.
#include <gtest/gtest.h>

#include "search/wdl.h"
#include "test_tables.h"

namespace {

TEST(Wdl, SumsToAThousandMirrorsAndGrowsWithTheScore) {
  for (int material : {0, 17, 30, 48, 62, 78, 100}) {
    // Starts at the loop's first score, so the first pass compares equal values. The later checks
    // allow equality too, since rounding to whole thousandths can leave neighbouring scores with
    // the same chances.
    Wdl previous = wdlOfValue(-3000, material);
    // Steps of 7 from -3000 end at 2999 and pass from -4 to 3, so zero is never visited here and
    // the even score is checked after the loop.
    for (Value v = -3000; v <= 3000; v += 7) {
      const Wdl w = wdlOfValue(v, material), mirrored = wdlOfValue(-v, material);
      ASSERT_TRUE(w.win >= 0 && w.draw >= 0 && w.loss >= 0) << v << " " << material;
      ASSERT_EQ(w.win + w.draw + w.loss, 1000) << v << " " << material;
      ASSERT_EQ(w.win, mirrored.loss) << v << " " << material;
      ASSERT_EQ(w.loss, mirrored.win) << v << " " << material;
      ASSERT_GE(w.win, previous.win) << v << " " << material;
      ASSERT_LE(w.loss, previous.loss) << v << " " << material;
      previous = w;
    }
    // Even is a draw more than a win, and far ahead all but certainly a win.
    const Wdl even = wdlOfValue(0, material);
    EXPECT_GT(even.draw, even.win) << material;
    EXPECT_GT(wdlOfValue(10 * PieceValueMg[Pawn], material).win, 900) << material;
  }
  // Fewer pieces left, more draws at an even score.
  EXPECT_GT(wdlOfValue(0, 17).draw, wdlOfValue(0, 78).draw);
}

TEST(Wdl, MatesAreCertain) {
  for (int material : {0, 40, 78}) {
    EXPECT_EQ(wdlOfValue(ValueMate - 1, material).win, 1000);
    // The bound itself must already count as a certain win, not just the scores above it.
    EXPECT_EQ(wdlOfValue(ValueMateInMaxPly, material).win, 1000);
    EXPECT_EQ(wdlOfValue(-ValueMate + 2, material).loss, 1000);
  }
  EXPECT_EQ(wdlText(ValueMate - 3, 40), " wdl 1000 0 0");
}

TEST(Wdl, MaterialCountsBothSides) {
  initProgramTables();
  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  // Each side has 8 for pawns, 12 for minor pieces, 10 for rooks and 9 for the queen: 39, twice.
  EXPECT_EQ(wdlMaterial(pos), 78);
  ASSERT_TRUE(pos.setFromFen("4k3/8/8/8/8/8/4P3/RN2K3 w - - 0 1", false));
  // Rook 5, knight 3 and pawn 1; the kings add nothing.
  EXPECT_EQ(wdlMaterial(pos), 9);
}

}  // namespace
