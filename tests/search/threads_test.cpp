// The parallel search: the recruiting rules of the pool, searches on 4 and
// 8 threads in this process (mates must still be found with their exact
// distance), and the engine binary stopping, quitting and changing its thread
// count in the middle of multi-threaded searches.
#include "search/threads.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "movegen/notation.h"
#include "movegen/picker.h"
#include "search/driver.h"
#include "search/node_count.h"
#include "search/tables.h"
#include "shell/engine_process.h"
#include "shell/options.h"
#include "shell/services.h"
#include "shell/uci.h"
#include "test_tables.h"

namespace {

struct MateCase {
  std::string fen;
  std::string bestMove;  // coordinates, as in "bestmove"
};

// The test file holds mates in three with a best move such as "Rc3xh3+".
std::vector<MateCase> readMates() {
  std::vector<MateCase> cases;
  std::ifstream in(std::string(KESTRUN_TEST_DATA) + "/mate3_threads.epd");
  for (std::string line; std::getline(in, line);) {
    size_t bm = line.find(" bm ");
    if (bm == std::string::npos) continue;
    std::string san = line.substr(bm + 4, line.find(';', bm) - bm - 4);
    std::string coords;
    for (char c : san)
      if ((c >= 'a' && c <= 'h') || (c >= '1' && c <= '8')) coords += c;
    cases.push_back({line.substr(0, bm) + " 0 1", coords});
  }
  return cases;
}

// Every slot of the pool as a test found it, put back when it ends.
class ThreadsPoolRules : public ::testing::Test {
 protected:
  void SetUp() override {
    savedActive = Pool.activeThreads.load();
    for (int i = 0; i < 4; ++i) {
      saved[i].state = Pool.threads[i].state.load();
      saved[i].used = Pool.threads[i].activeSplitPoints.load();
      saved[i].head = Pool.threads[i].splitPoint.load();
    }
    Pool.activeThreads.store(4);
    for (int i = 0; i < 4; ++i) {
      Pool.threads[i].state.store(Busy);
      Pool.threads[i].activeSplitPoints.store(0);
      Pool.threads[i].splitPoint.store(nullptr);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) {
      Pool.threads[i].state.store(saved[i].state);
      Pool.threads[i].activeSplitPoints.store(saved[i].used);
      Pool.threads[i].splitPoint.store(saved[i].head);
    }
    Pool.activeThreads.store(savedActive);
  }
  struct Slot {
    int state, used;
    SplitPoint* head;
  } saved[4];
  int savedActive;
};

TEST_F(ThreadsPoolRules, WhoMayBeRecruited) {
  // Thread 1 is idle and waits at its own split point, where thread 2 (but
  // not thread 3) works as a slave.
  SplitPoint& own = Pool.threads[1].splitPoints[0];
  for (auto& s : own.slaves) s.store(false);
  own.slaves[2].store(true);
  Pool.threads[1].state.store(Idle);
  Pool.threads[1].activeSplitPoints.store(1);

  EXPECT_TRUE(isAvailableTo(1, 2));   // its own slave may use the waiting master
  EXPECT_FALSE(isAvailableTo(1, 3));  // a stranger may not
  EXPECT_TRUE(availableThreadExists(2));
  EXPECT_FALSE(availableThreadExists(3));

  // Without split points of its own an idle thread helps anyone; a busy or
  // reserved one nobody.
  Pool.threads[1].activeSplitPoints.store(0);
  EXPECT_TRUE(isAvailableTo(1, 3));
  for (int state : {Busy, Reserved, Assigned}) {
    Pool.threads[1].state.store(state);
    EXPECT_FALSE(isAvailableTo(1, 3)) << state;
  }

  // A thread outside the active count is never asked.
  Pool.threads[1].state.store(Idle);
  Pool.activeThreads.store(1);
  EXPECT_FALSE(availableThreadExists(0));
}

TEST_F(ThreadsPoolRules, CutoffAnywhereInTheChainStopsTheThread) {
  SplitPoint& outer = Pool.threads[1].splitPoints[0];
  SplitPoint& inner = Pool.threads[2].splitPoints[0];
  outer.parent = nullptr;
  inner.parent = &outer;
  outer.cutoff.store(false);
  inner.cutoff.store(false);
  Pool.threads[3].splitPoint.store(&inner);

  EXPECT_FALSE(cutoffAtSplitPoint(Pool.threads[0]));  // no split point at all
  EXPECT_FALSE(cutoffAtSplitPoint(Pool.threads[3]));
  outer.cutoff.store(true);
  EXPECT_TRUE(cutoffAtSplitPoint(Pool.threads[3]));
  outer.cutoff.store(false);
  inner.cutoff.store(true);
  EXPECT_TRUE(cutoffAtSplitPoint(Pool.threads[3]));
  inner.cutoff.store(false);
}

TEST_F(ThreadsPoolRules, NoNinthSplitPointForOneMaster) {
  Pool.threads[1].state.store(Idle);
  Pool.threads[0].activeSplitPoints.store(MaxActiveSplitPoints);
  initEngineTables();
  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  PlyState stack[SearchStackSize] = {};
  Move killers[2] = {NoMove, NoMove};
  MoveSelector picker(pos, NoMove, NoMove, killers);
  Value alpha = -100, bestValue = -200;
  Move bestMove = NoMove;
  EXPECT_FALSE(split(Pool.threads[0], pos, stack + RootStackIndex, alpha, 100, bestValue, bestMove,
                     20, NoMove, 1, picker, true));
  EXPECT_EQ(alpha, -100);
  EXPECT_EQ(bestValue, -200);
  EXPECT_EQ(Pool.threads[0].activeSplitPoints.load(), MaxActiveSplitPoints);
}

// The real pool in this process, started once for the suite.
class ThreadsInProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    initEngineTables();
    initSearchTables();
    initThreads();
  }
  static void TearDownTestSuite() {
    shutdownThreads();
    for (int i = 1; i < MaxThreads; ++i) EXPECT_EQ(Pool.threads[i].state.load(), Ended) << i;
  }
  void SetUp() override {
    captureOutputForTesting(true);
    takeCapturedOutput();
    setIgnoreEndOfInput(true);  // no input here must not end the search
    Options.reset();
    Options["OwnBook"].setValue("false");
    Options["Minimum Split Depth"].setValue("4");
  }
  void TearDown() override {
    setIgnoreEndOfInput(false);
    captureOutputForTesting(false);
    Options.reset();
  }
  // The last scored info line and the bestmove line of one search.
  std::pair<std::string, std::string> search(const std::string& fen, int depth,
                                             uint64_t* nodes = nullptr) {
    GoLimits limits;
    limits.maxDepth = depth;
    return search(fen, limits, nodes);
  }
  std::pair<std::string, std::string> search(const std::string& fen, const GoLimits& limits,
                                             uint64_t* nodes = nullptr) {
    Position pos;
    EXPECT_TRUE(pos.setFromFen(fen, false));
    SearchMoves searchMoves;
    EXPECT_TRUE(searchWithOptions(pos, limits, searchMoves));
    if (nodes) *nodes = searchedNodes();
    std::string out = takeCapturedOutput(), info, best;
    size_t at = 0;
    for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = out.substr(at, end - at);
      if (line.rfind("info depth", 0) == 0 && line.find(" score ") != std::string::npos)
        info = line;
      if (line.rfind("bestmove ", 0) == 0) best = line;
    }
    return {info, best};
  }
  // Idle workers settle in their loop once the search has returned.
  static bool workersSettle() {
    for (int spins = 0; spins < 100000000; ++spins) {
      bool all = true;
      for (int i = 1; i < MaxThreads; ++i)
        if (Pool.threads[i].state.load() != Idle) all = false;
      if (all) return true;
      spinPause();
    }
    return false;
  }
};

TEST_F(ThreadsInProcess, MatesInThreeKeepTheirDistanceOnManyThreads) {
  const std::vector<MateCase> mates = readMates();
  ASSERT_GE(mates.size(), 6u);
  for (const char* threads : {"4", "8"})
    for (const char* sleeping : {"false", "true"}) {
      Options["Threads"].setValue(threads);
      Options["Use Sleeping Threads"].setValue(sleeping);
      for (const MateCase& m : mates) {
        auto [info, best] = search(m.fen, 8);
        SCOPED_TRACE(std::string(threads) + " threads, sleeping " + sleeping + ": " + m.fen);
        EXPECT_NE(info.find(" score mate 3 "), std::string::npos) << info;
        EXPECT_EQ(best.substr(0, 13), "bestmove " + m.bestMove) << best;
        EXPECT_EQ(activeThreadCount(), 1);
        EXPECT_TRUE(workersSettle());
      }
    }
}

TEST_F(ThreadsInProcess, MiddlegameOnTwoFourAndEightThreads) {
  // A middlegame deep enough for many splits; the node count printed last
  // and the position's count agree, and both include the helpers' work.
  const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  Options["Threads"].setValue("1");
  uint64_t single = 0;
  search(fen, 9, &single);
  for (const char* threads : {"4", "8", "2"}) {
    Options["Threads"].setValue(threads);
    Options["Clear Hash"].setValue("true");
    uint64_t nodes = 0;
    auto [info, best] = search(fen, 9, &nodes);
    SCOPED_TRACE(threads);
    EXPECT_NE(info.find(" nodes " + std::to_string(nodes) + " "), std::string::npos) << info;
    EXPECT_GT(nodes, single / 4);
    Position pos;
    pos.setFromFen(fen, false);
    EXPECT_NE(moveFromUci(pos, best.substr(9, best.find(' ', 9) - 9)), NoMove) << best;
    EXPECT_TRUE(workersSettle());
  }
}

// Threads drawing shares of a node limit at once stop together, close to it.
TEST_F(ThreadsInProcess, NodeLimitSharedByManyThreads) {
  const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  for (const char* threads : {"4", "8"})
    for (int32_t limit : {30000, 400000}) {
      Options["Threads"].setValue(threads);
      GoLimits limits;
      limits.maxNodes = limit;
      search(fen, limits);
      SCOPED_TRACE(std::string(threads) + " threads, limit " + std::to_string(limit));
      EXPECT_GE(searchedNodes(), uint64_t(limit));
      EXPECT_LE(searchedNodes(), uint64_t(limit) + 400);
      EXPECT_TRUE(workersSettle());
    }
}

// Reads up to the first line that starts with `prefix`.
bool readUpTo(EngineProcess& engine, const std::string& prefix) {
  std::string line;
  while (engine.readLine(line, 60000))
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

// The engine binary on the positions of a game, stopped while it thinks.
TEST(ThreadsEngine, StopQuitAndThreadChangesInTheMiddleOfSearches) {
  struct Case {
    const char* threads;
    const char* sleeping;
  };
  const Case cases[] = {{"4", "false"}, {"8", "true"}, {"32", "false"}, {"32", "true"}};
  const char* const positions[] = {
      "startpos moves e2e4 e7e5 g1f3 b8c6",
      "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.threads) + " threads, sleeping " + c.sleeping);
    EngineProcess engine;
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    engine.send(std::string("setoption name Threads value ") + c.threads + "\n");
    engine.send(std::string("setoption name Use Sleeping Threads value ") + c.sleeping + "\n");
    engine.send("setoption name Minimum Split Depth value 4\n");
    engine.send("setoption name OwnBook value false\n");
    for (const char* position : positions) {
      engine.send(std::string("position ") + position + "\ngo infinite\n");
      // Stop once the search is well under way.
      ASSERT_TRUE(readUpTo(engine, "info depth 7 ")) << position;
      engine.send("stop\n");
      EXPECT_TRUE(readUpTo(engine, "bestmove ")) << position;
    }
    // A smaller, then a larger thread count between searches.
    for (const char* threads : {"2", c.threads}) {
      engine.send(std::string("setoption name Threads value ") + threads +
                  "\nposition startpos\ngo depth 8\n");
      EXPECT_TRUE(readUpTo(engine, "bestmove ")) << threads;
    }
    engine.send("go infinite\n");
    EXPECT_TRUE(readUpTo(engine, "info depth 6 "));
    engine.send("quit\n");
    EXPECT_TRUE(readUpTo(engine, "bestmove "));
    EXPECT_EQ(engine.waitExit(60000), 0) << engine.errorText();
  }
}

// Sanitizers reserve far more address space than the limit below allows.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(ThreadsEngine, AThreadThatCannotBeCreatedEndsTheProgram) {
  // Too little address space for 31 thread stacks.
  std::string command = std::string("ulimit -v 200000 && exec ") + KESTRUN_BINARY + " </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int status = pclose(pipe);
  EXPECT_TRUE(std::regex_match(out, std::regex("Failed to create thread number [0-9]+\n"))) << out;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}
#endif

}  // namespace
