// The learned evaluation inside real searches: the incremental net value
// equals the value from scratch at every node evaluated, on one thread and
// at the split points of several; and a search after the evaluation or the
// net changed is the search of a fresh engine, none of whose cached values
// came from the other evaluation.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nnue/embedded_net.h"
#include "nnue/random_net.h"
#include "shell/engine.h"
#include "shell/startup.h"

namespace {

std::unique_ptr<Engine> quietEngine() {
  initProgramTables();
  auto engine = std::make_unique<Engine>(LineInput("", true), 0);
  engine->captureOutput(true);
  engine->options()["OwnBook"].setValue("false");
  engine->options()["Hash"].setValue("16");
  engine->options()["Threads"].setValue("1");
  return engine;
}

// The score, the node count and the best move of a search to the limits.
std::string searchResult(Engine &engine, const GoLimits &limits) {
  engine.searchToLimit(limits, SearchMoves());
  const std::string out = engine.takeOutput();
  const size_t info = out.rfind("info depth " + std::to_string(limits.maxDepth) + " ");
  const size_t score = out.find(" score ", info), nps = out.find(" nps ", info);
  if (info == std::string::npos || nps == std::string::npos) return "no info line in " + out;
  return out.substr(score, nps - score) + " " + out.substr(out.rfind("bestmove "));
}

// Named for the thread suites, which the thread sanitizer's run takes.
TEST(ThreadsWithTheNet, IncrementalValuesEqualFreshOnesAtEveryNode) {
  const struct {
    const char *fen;
    bool chess960;
  } positions[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
      {"4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19", false},
      {"1r2k3/PPP5/8/8/8/8/5ppp/K5R1 w - - 0 1", false},                     // promotions
      {"4k3/p1p1p1p1/8/1P1P1P1P/1p1p1p1p/8/P1P1P1P1/4K3 w - - 0 1", false},  // en passant
      {"r1k3r1/pppppppp/8/8/8/8/PPPPPPPP/R1K3R1 w GAga - 0 1", true},        // Chess960 castling
  };
  auto engine = quietEngine();
  NetCheck &check = engine->searcher().netCheck;
  check.enabled = true;
  for (const char *threads : {"1", "4"}) {
    engine->options()["Threads"].setValue(threads);
    const uint64_t helpersBefore = check.byHelpers.load();
    for (const auto &p : positions) {
      SCOPED_TRACE(std::string(threads) + " threads: " + p.fen);
      ASSERT_TRUE(engine->root().setFromFen(p.fen, p.chess960));
      engine->options()["UCI_Chess960"].setValue(p.chess960 ? "true" : "false");
      const uint64_t before = check.checked.load();
      GoLimits limits;
      limits.maxNodes = 20000;
      engine->searchToLimit(limits, SearchMoves());
      engine->takeOutput();
      EXPECT_GT(check.checked.load(), before + 1000);
    }
    if (std::string(threads) != "1") {
      EXPECT_GT(check.byHelpers.load(), helpersBefore);
    }
  }
  EXPECT_EQ(check.mismatches.load(), 0u);
}

// Two engines make the same search, change the same setting, one of them
// clearing the table as well, and search again: the same search, so the
// change alone left no cached value of the evaluation before it.
TEST(NetSearch, AChangeOfEvaluationOrNetClearsTheCachedValues) {
  const std::string otherNet = ::testing::TempDir() + "kestrun-other-net.nnue";
  {
    const std::vector<unsigned char> bytes = nnue::randomNetFile(5, {64, 8});
    std::ofstream(otherNet, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  }
  GoLimits limits;
  limits.maxDepth = 7;
  const struct {
    std::string before, change;
  } cases[] = {
      {"Use NNUE value true", "Use NNUE value false"},
      {"Use NNUE value false", "Use NNUE value true"},
      {"Use NNUE value true", "EvalFile value " + otherNet},
      {"EvalFile value " + otherNet, std::string("EvalFile value ") + nnue::embeddedNetName()}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.before + ", then " + c.change);
    std::string second[2];
    for (int clears = 0; clears < 2; ++clears) {
      auto engine = quietEngine();
      engine->execute("setoption name " + c.before);
      engine->searchToLimit(limits, SearchMoves());
      engine->execute("setoption name " + c.change);
      if (clears) engine->execute("setoption name Clear Hash");
      engine->takeOutput();
      second[clears] = searchResult(*engine, limits);
    }
    EXPECT_EQ(second[0], second[1]);
  }
  std::remove(otherNet.c_str());
}

}  // namespace
