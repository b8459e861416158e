// The "eval" command through the real engine.
#include <gtest/gtest.h>

#include <cstdio>

#include "eval/evaluate.h"
#include "eval/net_evaluate.h"
#include "nnue/embedded_net.h"
#include "nnue/evaluator.h"
#include "shell/engine_process.h"
#include "shell/startup.h"

namespace {

TEST(EvalCommand, PrintsTheTraceOfTheRootPosition) {
  EngineProcess engine;
  engine.send("eval\nposition fen 8/8/8/4k3/8/8/8/R3K3 w - - 0 1\neval\nquit\n");
  std::string out = engine.readAll();
  EXPECT_EQ(engine.waitExit(), 0);

  // Start position first: the full table with its summary.
  size_t first = out.find("           Eval term |    White    |    Black    |     Total     \n");
  ASSERT_NE(first, std::string::npos) << out;
  size_t summary = out.find("Total evaluation: 0.12\n", first);
  ASSERT_NE(summary, std::string::npos) << out;

  // A position an endgame function decides: zero rows, no summary, and the
  // handler's own newline after the table.
  size_t second = out.find("           Eval term |", summary);
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_EQ(out.find("Uncertainty", second), std::string::npos);
  EXPECT_NE(
      out.find("               Total |   ---   --- |   ---   --- |  +0.00  +0.00 \n\n", second),
      std::string::npos)
      << out;
}

std::string whitePawns(const Position& pos, int v, double pawn) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f", (pos.sideToMove() == White ? v : -v) / pawn);
  return text;
}

// The net's own value beside the one the search uses: the same, but where
// an endgame function decides (KRK here, Black to move) or the net is off.
TEST(EvalCommand, PrintsTheNetsValueAndTheValueTheSearchUses) {
  initProgramTables();
  nnue::Network net;
  std::string problem;
  ASSERT_TRUE(nnue::readEmbeddedNet(net, problem)) << problem;
  const char* const krk = "8/8/8/4k3/8/8/8/R3K3 b - - 0 1";
  Position start, ending;
  start.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false);
  ending.setFromFen(krk, false);
  EvalTables tables;
  tables.allocate();
  Value margin;
  const std::string endingValue = whitePawns(ending, evaluate(ending, tables, margin), 198.0);

  EngineProcess engine;
  engine.send(std::string("eval\nposition fen ") + krk +
              "\neval\nsetoption name Use NNUE value false\nposition startpos\neval\nquit\n");
  const std::string out = engine.readAll();
  EXPECT_EQ(engine.waitExit(), 0);
  const std::string startNet = whitePawns(start, nnue::referenceEvaluate(net, start), 100.0);
  const std::string expected[] = {
      "NNUE evaluation: " + startNet + " (white side)\nFinal evaluation: " +
          whitePawns(start, netValueToSearch(nnue::referenceEvaluate(net, start)), 198.0) +
          " (white side; the net's, with the endgame knowledge)\n",
      "NNUE evaluation: " + whitePawns(ending, nnue::referenceEvaluate(net, ending), 100.0) +
          " (white side)\nFinal evaluation: " + endingValue +
          " (white side; the net's, with the endgame knowledge)\n",
      "Total evaluation: 0.12\nNNUE evaluation: " + startNet +
          " (white side)\nFinal evaluation: +0.12 (white side; hand-written, Use NNUE is false)\n"};
  size_t at = 0;
  for (const std::string& e : expected) {
    at = out.find(e, at);
    ASSERT_NE(at, std::string::npos) << e << "\nin\n" << out;
  }
}

}  // namespace
