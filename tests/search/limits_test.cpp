// The go parser.
#include <gtest/gtest.h>

#include <sstream>

#include "search/limits.h"
#include "test_tables.h"

namespace {

class GoParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initProgramTables();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test parses against a
    // position that was not set.
    ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  }
  // The limits start afresh on each call, but the move list is the fixture's and is handed over
  // again with what the previous call left in it.
  GoLimits parse(const std::string& line) {
    std::istringstream in(line);
    GoLimits limits;
    parseGo(pos, in, limits, moves);
    return limits;
  }
  Position pos;
  SearchMoves moves;
};

TEST_F(GoParserTest, ClockOfTheSideToMove) {
  // Black is to move here, so btime and binc must be the values taken, not White's 60000 and 1000.
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", false));
  GoLimits l = parse("wtime 60000 btime 30000 winc 1000 binc 500");
  EXPECT_EQ(l.time, 30000);
  EXPECT_EQ(l.increment, 500);
  EXPECT_TRUE(moves.empty());
}

TEST_F(GoParserTest, Fields) {
  GoLimits l = parse("movetime 5000 depth 7 nodes 100000 movestogo 12 infinite ponder");
  EXPECT_EQ(l.moveTime, 5000);
  EXPECT_EQ(l.maxDepth, 7);
  EXPECT_EQ(l.maxNodes, 100000);
  EXPECT_EQ(l.movesToGo, 12);
  EXPECT_TRUE(l.infinite);
  EXPECT_TRUE(l.ponder);
  EXPECT_EQ(l.time, 0);
  // A repeated field is no error: the later value replaces the earlier one.
  l = parse("depth 3 depth 9");
  EXPECT_EQ(l.maxDepth, 9);
}

TEST_F(GoParserTest, MalformedNumbersEndTheParsing) {
  // Fields read before the bad number keep their values and those after it are not read: "depth 5
  // wtime abc depth 9" leaves depth 5. A negative depth is passed on as it is.
  struct Case {
    const char* line;
    int32_t time, depth, nodes;
  } cases[] = {
      {"wtime abc btime 1000", 0, 0, 0},
      {"depth 5 wtime abc depth 9", 0, 5, 0},
      {"depth -5", 0, -5, 0},
      {"nodes 99999999999999999999 depth 4", 0, 0, 0},
      {"wtime 2147483647 depth 2", 2147483647, 2, 0},
      {"mate 3", 0, 0, 0},
      {"depth", 0, 0, 0},
  };
  for (const Case& c : cases) {
    GoLimits l = parse(c.line);
    EXPECT_EQ(l.time, c.time) << c.line;
    EXPECT_EQ(l.maxDepth, c.depth) << c.line;
    EXPECT_EQ(l.maxNodes, c.nodes) << c.line;
  }
}

TEST_F(GoParserTest, SearchMovesEndAtTheFirstUnreadableMove) {
  parse("searchmoves e2e4 xx d2d4");
  EXPECT_EQ(moves.moves[0], makeMove(E2, E4));
  EXPECT_EQ(moves.moves[1], NoMove);
  // The list still holds e2e4 from the first call, so this also checks that a new list overwrites
  // it and is closed by NoMove.
  parse("depth 3 searchmoves g1f3 b1c3");
  EXPECT_EQ(moves.moves[0], makeMove(G1, F3));
  EXPECT_EQ(moves.moves[1], makeMove(B1, C3));
  EXPECT_EQ(moves.moves[2], NoMove);
  std::string many = "searchmoves";
  // Of the 400 moves 255 are kept, at indexes 0 to 254, and index 255 holds the closing NoMove.
  for (int i = 0; i < 400; ++i) many += " e2e4";
  parse(many);
  EXPECT_EQ(moves.moves[254], makeMove(E2, E4));
  EXPECT_EQ(moves.moves[255], NoMove);
}

}  // namespace
