/*
 * Checks move tree counts against fixed numbers and the node rate at its limits.
 */
#include "shell/perft.h"

#include <climits>

#include "shell_fixture.h"

namespace {

class PerftTest : public ShellTest {};

// Two depth units make one ply: 4 gives 400, the count after two plies, and 5 gives the 8902 of
// three. Depths below one ply still count the root's 20 moves.
TEST_F(PerftTest, CountsAndLeavesThePositionAsItWas) {
  struct Case {
    const char* fen;
    Depth depth;
    uint64_t count;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -2, 20},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 20},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 1, 20},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 400},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 8902},  // odd half plies round up
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 8, 197281},
      {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 6, 97862},
      {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 8, 43238},
      {"4k3/8/8/8/8/8/8/4R2K b - - 0 1", 2, 4},   // in check: evasions only
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 4, 0},  // stalemate
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(root.setFromFen(c.fen, false)) << c.fen;
    // An equal key afterwards shows that the moves made while counting were taken back.
    Key key = root.key();
    EXPECT_EQ(perftCount(root, c.depth), c.count) << c.fen << " depth " << c.depth;
    EXPECT_EQ(root.key(), key);
  }
}

TEST(NodesPerSecond, NeverDividesByZeroOrOverflows) {
  EXPECT_EQ(nodesPerSecond(20, 0), 20000);  // 0 ms counts as 1 ms
  EXPECT_EQ(nodesPerSecond(20, -3), 20000);
  EXPECT_EQ(nodesPerSecond(0, 0), 0);
  EXPECT_EQ(nodesPerSecond(5000, 1000), 5000);
  // 7 * 1000 / 2000 is 3.5, cut to 3.
  EXPECT_EQ(nodesPerSecond(7, 2000), 3);
  // Multiplying this count by 1000 would wrap in 64 bits; the result must saturate instead.
  EXPECT_EQ(nodesPerSecond(UINT64_MAX, 1), INT_MAX);
  EXPECT_EQ(nodesPerSecond(3000000000ULL, 1000), INT_MAX);
}

}  // namespace
