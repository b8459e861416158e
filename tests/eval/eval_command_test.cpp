// The "eval" command through the real engine.
#include <gtest/gtest.h>

#include "shell/engine_process.h"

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

}  // namespace
