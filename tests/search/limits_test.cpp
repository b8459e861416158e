// The go parser.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "search/limits.h"
#include "test_tables.h"

namespace {

// Feeds the words that follow "go" to parseGo and compares the GoLimits and SearchMoves it fills
// with expected values. The fixture owns a position, set to the start position with White to move
// before each test, and a move list. Its parse helper builds new limits for each call but passes
// the same move list, so a test that parses twice also checks what the second line does to the
// first line's moves.
class GoParserTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test parses against a position
  // that was not set up.
  void SetUp() override {
    initProgramTables();
    ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  }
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
  // Black is to move, so the clock expected is btime and binc: 30000 and 500. Each side has its
  // own numbers, so reading White's would give 60000 and 1000 and fail.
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
  // A repeated keyword overwrites the earlier value: 3, then 9, leaves 9.
  l = parse("depth 3 depth 9");
  EXPECT_EQ(l.maxDepth, 9);
}

// Every field reads 64-bit counts: at 2^31 and above a 32-bit reading
// ended the line, and the engine moved at once.
TEST_F(GoParserTest, LargeNumbersAreReadWholeAndSaturate) {
  struct Value {
    const char* text;
    int64_t read;
  } values[] = {
      {"2147483647", INT32_MAX},
      {"2147483648", int64_t(1) << 31},
      {"4294967296", int64_t(1) << 32},
      {"10000000000", 10000000000},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", INT64_MAX},
      {"99999999999999999999999", INT64_MAX},
      {"+3000000000", 3000000000},
      {"-1", -1},
      {"-9223372036854775808", INT64_MIN},
      {"-99999999999999999999999", INT64_MIN},
  };
  // Pointers to members let one loop try each text on each field, 7 times 11 lines. "wtime" lands
  // in time because the fixture has White to move.
  const std::pair<const char*, int64_t GoLimits::*> fields[] = {
      {"wtime", &GoLimits::time},        {"winc", &GoLimits::increment},
      {"movestogo", &GoLimits::movesToGo}, {"movetime", &GoLimits::moveTime},
      {"depth", &GoLimits::maxDepth},    {"nodes", &GoLimits::maxNodes},
      {"softnodes", &GoLimits::softNodes},
  };
  for (const auto& [keyword, field] : fields)
    for (const Value& v : values) {
      const std::string line = std::string(keyword) + " " + v.text + " ponder";
      const GoLimits l = parse(line);
      EXPECT_EQ(l.*field, v.read) << line;
      EXPECT_TRUE(l.ponder) << line;  // the words after it are read too
    }
}

TEST_F(GoParserTest, MalformedNumbersEndTheParsing) {
  // Fields read before the bad number keep their values and the rest of the line is dropped:
  // "depth 5 wtime abc depth 9" leaves 5. A number with a tail is refused whole, so "100ms" gives
  // 0, not 100. Too large a number is no error: it saturates, and the depth after it is still
  // read.
  struct Case {
    const char* line;
    int64_t time, depth, nodes;
  } cases[] = {
      {"wtime abc btime 1000", 0, 0, 0},
      {"depth 5 wtime abc depth 9", 0, 5, 0},
      {"depth -5", 0, -5, 0},
      {"nodes 99999999999999999999 depth 4", 0, 4, INT64_MAX},
      {"wtime 2147483647 depth 2", 2147483647, 2, 0},
      {"wtime 100ms depth 2", 0, 0, 0},
      {"depth + nodes 5", 0, 0, 0},
      {"depth - nodes 5", 0, 0, 0},
      {"depth 1.5 nodes 5", 0, 0, 0},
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
  // "xx" ends the list, so d2d4 is not stored and NoMove marks the end in slot 1.
  EXPECT_EQ(moves.moves[0], makeMove(E2, E4));
  EXPECT_EQ(moves.moves[1], NoMove);
  parse("depth 3 searchmoves g1f3 b1c3");
  EXPECT_EQ(moves.moves[0], makeMove(G1, F3));
  EXPECT_EQ(moves.moves[1], makeMove(B1, C3));
  EXPECT_EQ(moves.moves[2], NoMove);
  std::string many = "searchmoves";
  // Repeated moves are not merged: of the 400, 255 fill slots 0 to 254, and slot 255 stays NoMove
  // as the end mark.
  for (int i = 0; i < 400; ++i) many += " e2e4";
  parse(many);
  EXPECT_EQ(moves.moves[254], makeMove(E2, E4));
  EXPECT_EQ(moves.moves[255], NoMove);
}

// What ends a search, as the stop rule, the time plan and a weakened level's
// hold all read it from the go line.
TEST_F(GoParserTest, TheClockBindsOnlyWhenNothingElseEndsTheSearch) {
  // A plain movetime is neither untimed nor clock-bound, while adding a depth makes it untimed. An
  // empty line counts as clock-bound though it names no clock.
  const std::pair<const char*, std::pair<bool, bool>> cases[] = {
      // go line                        untimed, clock-bound
      {"wtime 1000 btime 1000", {false, true}},
      {"", {false, true}},
      {"wtime 1000 ponder", {false, true}},
      {"movetime 500", {false, false}},
      {"wtime 1000 infinite", {true, false}},
      {"wtime 1000 nodes 5000", {true, false}},
      {"wtime 1000 softnodes 5000", {true, false}},
      {"wtime 1000 depth 8", {true, false}},
      {"movetime 500 depth 8", {true, false}},
  };
  for (const auto& [line, expected] : cases) {
    const GoLimits l = parse(line);
    EXPECT_EQ(l.untimed(), expected.first) << line;
    EXPECT_EQ(l.clockBound(), expected.second) << line;
  }
}

}  // namespace
