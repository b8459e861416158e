/*
 * Compares the printed evaluation table with exact text, so spacing, signs and decimals are all
 * part of what is tested. Each test goes through the fixture's trace, which sets up the position,
 * makes the weights for its side to move and returns the text. One test covers a complete
 * evaluation, two cover evaluations that end early and print no summary, and the last compares the
 * summary with a direct call of evaluate. That last one relies on the position and weights that
 * trace leaves behind.
 */
#include "eval/trace.h"

#include <gtest/gtest.h>

#include "eval_test_env.h"

namespace {

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override { initEvalTestEnv(); }
  // The FEN must be loaded first, since the weights depend on the side to move. The check is an
  // EXPECT because gtest's ASSERT macros return without a value and can't be used in a function
  // that returns a string.
  std::string trace(const std::string& fen) {
    EXPECT_TRUE(pos.setFromFen(fen, false)) << fen;
    useTestWeights(testEvalOptions(), pos.sideToMove());
    return traceEvaluation(pos, testEvalTables().weights);
  }
  Position pos;
};

const char* const Header =
    "           Eval term |    White    |    Black    |     Total     \n"
    "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
    "---------------------+-------------+-------------+---------------\n";

// The position is symmetrical, so the White and Black columns agree and cancel in the total
// column: rooks give -0.45 - (-0.45) = 0. What remains is the 0.12 and 0.06 of the first row. With
// the scaling at 100% middlegame, the final figure is the middlegame total alone.
TEST_F(TraceTest, StartPositionTable) {
  std::string expected = std::string(Header) +
                         "Material, PST, Tempo |   ---   --- |   ---   --- |   0.12   0.06 \n"
                         "  Material imbalance |   ---   --- |   ---   --- |   0.00   0.00 \n"
                         "               Pawns |   ---   --- |   ---   --- |   0.00   0.00 \n"
                         "             Knights |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "             Bishops |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "               Rooks | -0.45  0.00 | -0.45  0.00 |  +0.00  +0.00 \n"
                         "              Queens |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "            Mobility | -0.61 -0.94 | -0.61 -0.94 |  +0.00  +0.00 \n"
                         "         King safety |  0.97  0.00 |  0.97  0.00 |  +0.00  +0.00 \n"
                         "             Threats |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "        Passed pawns |  0.00  0.00 |  0.00  0.00 |  +0.00  +0.00 \n"
                         "   Unstoppable pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"
                         "               Space |  0.46  0.00 |  0.46  0.00 |  +0.00  +0.00 \n"
                         "---------------------+-------------+-------------+---------------\n"
                         "               Total |   ---   --- |   ---   --- |  +0.12  +0.06 \n"
                         "\n"
                         "Uncertainty margin: White: +0.00, Black: +0.00\n"
                         "Scaling: 100.00% MG,   0.00% * 100.00% EG.\n"
                         "Total evaluation: 0.12";
  EXPECT_EQ(trace("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), expected);
}

TEST_F(TraceTest, DecidedByAnEndgameFunctionAllRowsAreZero) {
  std::string text = trace("8/8/8/4k3/8/8/8/R3K3 w - - 0 1");
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // text begins with the header.
  EXPECT_EQ(text.rfind(Header, 0), 0u);
  EXPECT_NE(text.find("Material, PST, Tempo |   ---   --- |   ---   --- |  +0.00  +0.00 \n"),
            std::string::npos);
  EXPECT_NE(text.find("               Total |   ---   --- |   ---   --- |  +0.00  +0.00 \n"),
            std::string::npos);
  // Without a summary the text stops after the Total row and its line break; a full trace ends in
  // a figure with no line break after it.
  EXPECT_EQ(text.find("Uncertainty"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(TraceTest, EarlyEndgameRuleRecordsOnlyPieceAndKingRows) {
  // Eight locked pawn pairs end the evaluation after the piece terms.
  std::string text = trace("4k3/8/8/pppppppp/PPPPPPPP/8/8/4K2N w - - 0 1");
  EXPECT_EQ(text.find("Uncertainty"), std::string::npos);
  EXPECT_NE(text.find("               Pawns |   ---   --- |   ---   --- |  +0.00  +0.00 \n"),
            std::string::npos);
  // The string is the row as it would look with nothing recorded for either side. Its absence
  // shows that king safety was reached before the early end. The spacing has to follow the layout
  // of the start position's table.
  EXPECT_EQ(text.find("         King safety |  0.00  0.00 |  0.00  0.00 |"), std::string::npos);
}

TEST_F(TraceTest, SummaryMatchesTheEvaluation) {
  // Black to move: the total is printed from White's point of view.
  std::string text = trace("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R b KQ - 0 1");
  Value margin;
  // Uses the position and the weights that the trace call above has set. The value is from the
  // side to move's view, here Black's, hence the minus sign below; 198 units print as 1.00, so a
  // value of -99 would show as 0.50.
  Value v = evaluate(pos, testEvalTables(), margin);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Total evaluation: %.2f", -v / 198.0);
  EXPECT_NE(text.find(expected), std::string::npos) << text;
}

}  // namespace
