// The parallel search: the recruiting rules of the pool, searches on 4 and
// 8 threads in this process (mates must still be found with their exact
// distance), and the engine binary stopping, quitting and changing its thread
// count in the middle of multi-threaded searches.
#include "search/threads.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "movegen/notation.h"
#include "movegen/picker.h"
#include "sanitized.h"
#include "search/driver.h"
#include "search/node_count.h"
#include "search/node_rules.h"
#include "shell/engine_process.h"
#include "shell/engine.h"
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

// A pool of its own, four threads marked busy; none of its workers runs.
class ThreadsPoolRules : public ::testing::Test {
 protected:
  ThreadsPoolRules() : searcher((initProgramTables(), std::make_unique<Searcher>())) {}
  void SetUp() override {
    pool.activeThreads.store(4);
    for (int i = 0; i < 4; ++i) {
      pool.threads[i].state.store(Busy);
      pool.threads[i].activeSplitPoints.store(0);
      pool.threads[i].splitPoint.store(nullptr);
    }
  }
  void TearDown() override { pool.activeThreads.store(1); }

  std::unique_ptr<Searcher> searcher;
  ThreadPool& pool = searcher->pool;
};

TEST_F(ThreadsPoolRules, WhoMayBeRecruited) {
  // Thread 1 is idle and waits at its own split point, where thread 2 (but
  // not thread 3) works as a slave.
  SplitPoint& own = pool.threads[1].splitPoints[0];
  for (auto& s : own.slaves) s.store(false);
  own.slaves[2].store(true);
  pool.threads[1].state.store(Idle);
  pool.threads[1].activeSplitPoints.store(1);

  EXPECT_TRUE(isAvailableTo(pool, 1, 2));   // its own slave may use the waiting master
  EXPECT_FALSE(isAvailableTo(pool, 1, 3));  // a stranger may not
  EXPECT_TRUE(availableThreadExists(pool, 2));
  EXPECT_FALSE(availableThreadExists(pool, 3));

  // Without split points of its own an idle thread helps anyone; a busy or
  // reserved one nobody.
  pool.threads[1].activeSplitPoints.store(0);
  EXPECT_TRUE(isAvailableTo(pool, 1, 3));
  for (int state : {Busy, Reserved, Assigned}) {
    pool.threads[1].state.store(state);
    EXPECT_FALSE(isAvailableTo(pool, 1, 3)) << state;
  }

  // A thread outside the active count is never asked.
  pool.threads[1].state.store(Idle);
  pool.activeThreads.store(1);
  EXPECT_FALSE(availableThreadExists(pool, 0));
}

TEST_F(ThreadsPoolRules, CutoffAnywhereInTheChainStopsTheThread) {
  SplitPoint& outer = pool.threads[1].splitPoints[0];
  SplitPoint& inner = pool.threads[2].splitPoints[0];
  outer.parent = nullptr;
  inner.parent = &outer;
  outer.cutoff.store(false);
  inner.cutoff.store(false);
  pool.threads[3].splitPoint.store(&inner);

  EXPECT_FALSE(cutoffAtSplitPoint(pool.threads[0]));  // no split point at all
  EXPECT_FALSE(cutoffAtSplitPoint(pool.threads[3]));
  outer.cutoff.store(true);
  EXPECT_TRUE(cutoffAtSplitPoint(pool.threads[3]));
  outer.cutoff.store(false);
  inner.cutoff.store(true);
  EXPECT_TRUE(cutoffAtSplitPoint(pool.threads[3]));
  inner.cutoff.store(false);
}

TEST_F(ThreadsPoolRules, NoNinthSplitPointForOneMaster) {
  pool.threads[1].state.store(Idle);
  pool.threads[0].activeSplitPoints.store(MaxActiveSplitPoints);
  Position pos;
  ASSERT_TRUE(pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false));
  PlyState stack[SearchStackSize] = {};
  Move killers[2] = {NoMove, NoMove};
  MoveSelector picker(pos, pool.threads[0].history, NoMove, NoMove, killers);
  Value alpha = -100, bestValue = -200;
  Move bestMove = NoMove;
  EXPECT_FALSE(split(pool.threads[0], pos, stack + RootStackIndex, alpha, 100, bestValue, bestMove,
                     20, NoMove, 1, picker, true));
  EXPECT_EQ(alpha, -100);
  EXPECT_EQ(bestValue, -200);
  EXPECT_EQ(pool.threads[0].activeSplitPoints.load(), MaxActiveSplitPoints);
}

// A real engine in this process, made once for the suite; its input stays
// open and silent, so that every search runs to its limit.
class ThreadsInProcess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    initProgramTables();
    engine = new Engine(LineInput("", true), 0);
    engine->captureOutput(true);
  }
  static void TearDownTestSuite() {
    ThreadPool& pool = engine->searcher().pool;
    const int started = pool.startedThreads;
    EXPECT_GT(started, 1);
    shutdownThreads(pool);
    for (int i = 1; i < started; ++i) EXPECT_EQ(pool.threads[i].state.load(), Ended) << i;
    delete engine;
  }
  // The hand-written evaluation: these searches test the thread pool, and
  // their length must not follow the net built in (a placeholder's random
  // values make them many times longer).
  void SetUp() override {
    engine->options().reset();
    engine->options()["OwnBook"].setValue("false");
    engine->options()["Minimum Split Depth"].setValue("4");
    engine->options()["Use NNUE"].setValue("false");
  }
  static ThreadPool& pool() { return engine->searcher().pool; }
  static inline Engine* engine = nullptr;
  // The last scored info line and the bestmove line of one search.
  std::pair<std::string, std::string> search(const std::string& fen, int depth,
                                             uint64_t* nodes = nullptr) {
    GoLimits limits;
    limits.maxDepth = depth;
    return search(fen, limits, nodes);
  }
  std::pair<std::string, std::string> search(const std::string& fen, const GoLimits& limits,
                                             uint64_t* nodes = nullptr) {
    EXPECT_TRUE(engine->root().setFromFen(fen, false));
    SearchMoves searchMoves;
    EXPECT_TRUE(engine->search(limits, searchMoves));
    if (nodes) *nodes = searchedNodes(pool());
    std::string out = engine->takeOutput(), info, best;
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
        if (i < pool().startedThreads && pool().threads[i].state.load() != Idle) all = false;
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
      engine->options()["Threads"].setValue(threads);
      engine->options()["Use Sleeping Threads"].setValue(sleeping);
      for (const MateCase& m : mates) {
        auto [info, best] = search(m.fen, 8);
        SCOPED_TRACE(std::string(threads) + " threads, sleeping " + sleeping + ": " + m.fen);
        EXPECT_NE(info.find(" score mate 3 "), std::string::npos) << info;
        EXPECT_EQ(best.substr(0, 13), "bestmove " + m.bestMove) << best;
        EXPECT_EQ(activeThreadCount(pool()), 1);
        EXPECT_TRUE(workersSettle());
      }
    }
}

TEST_F(ThreadsInProcess, MiddlegameOnTwoFourAndEightThreads) {
  // A middlegame deep enough for many splits; the node count printed last
  // and the position's count agree, and both include the helpers' work.
  const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  engine->options()["Threads"].setValue("1");
  uint64_t single = 0;
  search(fen, 9, &single);
  for (const char* threads : {"4", "8", "2"}) {
    engine->options()["Threads"].setValue(threads);
    engine->options()["Clear Hash"].setValue("true");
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
      engine->options()["Threads"].setValue(threads);
      GoLimits limits;
      limits.maxNodes = limit;
      search(fen, limits);
      SCOPED_TRACE(std::string(threads) + " threads, limit " + std::to_string(limit));
      EXPECT_GE(searchedNodes(pool()), uint64_t(limit));
      EXPECT_LE(searchedNodes(pool()), uint64_t(limit) + 400);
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
    engine.send("setoption name Use NNUE value false\n");  // as in ThreadsInProcess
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
#ifndef KESTRUN_SANITIZED
TEST(ThreadsEngine, AThreadThatCannotBeCreatedEndsTheProgram) {
  // Too little address space for 31 thread stacks, which a search on 32
  // threads starts.
  const std::string command = std::string("ulimit -v 200000 && exec ") + KESTRUN_BINARY +
                              " <<'END'\nsetoption name Threads value 32\ngo depth 1\nEND\n";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int status = pclose(pipe);
  EXPECT_TRUE(std::regex_match(
      out, std::regex("Kestrun [^\n]*\nFailed to create thread number [0-9]+\n")))
      << out;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}
#endif

}  // namespace
