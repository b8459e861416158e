#include "shell/bench.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "search/node_count.h"
#include "shell/engine.h"
#include "shell/perft.h"
#include "system/clock.h"

namespace {

const char* const BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "rq3rk1/ppp2ppp/1bnpb3/3N2B1/3NP3/7P/PPPQ1PP1/2KR3R w - - 7 14",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "4r1k1/r1q2ppp/ppp2n2/4P3/5Rb1/1N1BQ3/PPP3PP/R5K1 w - - 1 17",
    "2rqkb1r/ppp2p2/2npb1p1/1N1Nn2p/2P1PP2/8/PP2B1PP/R1BQK2R b KQ - 0 11",
    "r1bq1r1k/b1p1npp1/p2p3p/1p6/3PP3/1B2NN2/PP3PPP/R2Q1RK1 w - - 1 16",
    "3r1rk1/p5pp/bpp1pp2/8/q1PP1P2/b3P3/P2NQRPP/1R2B1K1 b - - 6 22",
    "r1q2rk1/2p1bppp/2Pp4/p6b/Q1PNp3/4B3/PP1R1PPP/2K4R w - - 2 18",
    "4k2r/1pb2ppp/1p2p3/1R1p4/3P4/2r1PN2/P4PPP/1R4K1 b - - 3 22",
    "3q2k1/pb3p1p/4pbp1/2r5/PpN2N2/1P2P2P/5PP1/Q2R2K1 b - - 4 26",
};

bool readFenFile(const std::string& name, std::vector<std::string>& fens) {
  std::ifstream file(name);
  if (!file) return false;
  fens.clear();
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // files written on Windows
    if (!line.empty()) fens.push_back(line);
  }
  return true;
}

// Waits for one word (or the end of input) before the program ends.
void waitForAnyKey(LineInput& input) {
  std::cerr << "Press any key to exit" << std::endl;
  std::string line;
  while (input.readLine(line))
    if (line.find_first_not_of(" \t\f\v") != std::string::npos) break;
}

// Searches the engine's root with the given limits (zero means none), to
// the limit: nothing is read during the search.
void benchSearch(Engine& engine, int maxDepth, int moveTime, uint64_t maxNodes) {
  GoLimits limits;
  limits.maxDepth = maxDepth;
  limits.moveTime = moveTime;
  limits.maxNodes = maxNodes > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(maxNodes);
  engine.searchToLimit(limits, SearchMoves());
}

}  // namespace

bool runBench(const std::vector<std::string>& args, std::string& problem) {
  std::vector<std::string> fens(std::begin(BenchPositions), std::end(BenchPositions));

  auto argument = [&](size_t i, const char* fallback) {
    return i <= args.size() ? args[i - 1] : std::string(fallback);
  };
  std::string hash = argument(1, "128");
  std::string threads = argument(2, "1");
  std::string limitText = argument(3, "12");
  std::string fenFile = argument(4, "default");
  std::string limitType = argument(5, "depth");
  std::string useNnue = argument(6, "true");

  Engine engine(LineInput(""));  // reads nothing: standard input is the report's
  OptionTable& options = engine.options();
  options["Hash"].setValue(hash);
  options["Threads"].setValue(threads);
  options["OwnBook"].setValue("false");
  options["Use NNUE"].setValue(useNnue);

  int limit = parseIntLike(limitText);
  int maxDepth = 0, moveTime = 0;
  uint64_t maxNodes = 0;
  if (limitType == "nodes")
    maxNodes = static_cast<uint64_t>(limit);
  else if (limitType == "time")
    // Seconds to milliseconds, saturating rather than overflowing.
    moveTime = limit > INT_MAX / 1000 ? INT_MAX : limit < INT_MIN / 1000 ? INT_MIN : limit * 1000;
  else
    maxDepth = limit;

  if (fenFile != "default" && !readFenFile(fenFile, fens)) {
    problem = "Unable to open FEN file " + fenFile;
    return false;
  }

  // The table is allocated and its pages touched now, not in the first
  // search: that costs as much as a short search itself and belongs to no
  // position's time.
  engine.searcher().tt.setSize(readSearchOptions(options).hash);

  uint64_t total = 0;
  const int64_t start = monotonicMs();
  int count = static_cast<int>(fens.size());
  for (int i = 0; i < count; ++i) {
    Position& pos = engine.root();
    bool ok = pos.setFromFen(fens[i], false);
    if (!ok) engine.send("Error in FEN string: " + fens[i] + "\n");
    std::cerr << "\nBench position: " << i + 1 << '/' << count << std::endl;
    // A rejected FEN leaves an empty board, which no code may search.
    if (!ok) continue;

    if (limitType == "perft") {
      int plies = limit > 1000 ? 1000 : limit < -1000 ? -1000 : limit;
      uint64_t n = perftCount(pos, OnePly * plies);
      std::cerr << "\nPerft " << limit << " nodes counted: " << n << std::endl;
      total += n;
    } else {
      benchSearch(engine, maxDepth, moveTime, maxNodes);
      total += searchedNodes(engine.searcher().pool);
    }
  }
  const int elapsed = static_cast<int>(monotonicMs() - start);

  int nps = nodesPerSecond(total, elapsed);
  std::cerr << "\n==============================="
            << "\nTotal time (ms) : " << elapsed << "\nNodes searched  : " << total
            << "\nNodes/second    : " << nps << "\n"
            << std::endl;
  // Testing frameworks read the node count and the speed from the last line.
  std::cerr << total << " nodes " << nps << " nps" << std::endl;
  return true;
}

void benchmark(int argc, char* argv[]) {
  std::string problem;
  if (!runBench(std::vector<std::string>(argv + std::min(argc, 2), argv + argc), problem)) {
    std::cerr << problem << std::endl;
    std::exit(1);
  }
  // Only a person at a console may need the window kept open. A script, a
  // test worker or a testing framework must never wait for input that does
  // not come, even when it hands the program a terminal on one side only.
  LineInput input;
  if (input.isTerminal() && isatty(STDOUT_FILENO) == 1) waitForAnyKey(input);
}
