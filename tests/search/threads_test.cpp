// The parallel search: searches on 2, 4 and 8 threads in this process
// (mates must still be found with their exact distance), and the engine
// binary answering, stopping, quitting and changing its thread count while
// multi-threaded searches run beside its command loop.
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
#include "sanitized.h"
#include "search/driver.h"
#include "search/node_count.h"
#include "search/node_rules.h"
#include "search/picker.h"
#include "shell/engine.h"
#include "shell/engine_process.h"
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
    EXPECT_GT(pool.size, 1);
    shutdownThreads(pool);
    EXPECT_EQ(pool.size, 0);
    delete engine;
  }
  // The hand-written evaluation: these searches test the thread pool, and
  // their length must not follow the net built in (a placeholder's random
  // values make them many times longer).
  void SetUp() override {
    engine->options().reset();
    engine->options()["OwnBook"].setValue("false");
    engine->options()["Use NNUE"].setValue("false");
  }
  static ThreadPool& pool() { return engine->searcher().pool; }
  static inline Engine* engine = nullptr;
  std::string summary;  // the last search's "info nodes" line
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
    engine->searchToLimit(limits, SearchMoves());
    if (nodes) *nodes = searchedNodes(pool());
    std::string out = engine->takeOutput(), info, best;
    size_t at = 0;
    for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = out.substr(at, end - at);
      if (line.rfind("info depth", 0) == 0 && line.find(" score ") != std::string::npos)
        info = line;
      if (line.rfind("bestmove ", 0) == 0) best = line;
      if (line.rfind("info nodes ", 0) == 0) summary = line;
    }
    return {info, best};
  }
  // After "bestmove" every worker is idle again: none still searching.
  static bool workersIdle() {
    for (int i = 0; i < pool().size; ++i) {
      ThreadSlot& t = pool().threads[i];
      std::lock_guard<std::mutex> held(t.lock);
      if (t.searching) return false;
    }
    return !engine->searcher().searching();
  }
};

TEST_F(ThreadsInProcess, MatesInThreeKeepTheirDistanceOnManyThreads) {
  const std::vector<MateCase> mates = readMates();
  ASSERT_GE(mates.size(), 6u);
  for (const char* threads : {"4", "8"}) {
    engine->options()["Threads"].setValue(threads);
    for (const MateCase& m : mates) {
      auto [info, best] = search(m.fen, 8);
      SCOPED_TRACE(std::string(threads) + " threads: " + m.fen);
      EXPECT_NE(info.find(" score mate 3 "), std::string::npos) << info;
      EXPECT_EQ(best.substr(0, 13), "bestmove " + m.bestMove) << best;
      EXPECT_EQ(pool().size, std::stoi(threads));
      EXPECT_TRUE(workersIdle());
    }
  }
}

TEST_F(ThreadsInProcess, MiddlegameOnTwoFourAndEightThreads) {
  // A middlegame; the node count printed last and the position's count
  // agree, and both include the helpers' work, which goes on until the main
  // worker's last iteration ends.
  const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  engine->options()["Threads"].setValue("1");
  uint64_t single = 0;
  search(fen, 9, &single);
  for (const char* threads : {"4", "8", "2"}) {
    engine->options()["Threads"].setValue(threads);
    engine->forgetLearned();
    uint64_t nodes = 0;
    auto [info, best] = search(fen, 9, &nodes);
    SCOPED_TRACE(threads);
    EXPECT_EQ(summary.rfind("info nodes " + std::to_string(nodes) + " ", 0), 0u) << summary;
    EXPECT_GT(nodes, single / 4);
    Position pos;
    pos.setFromFen(fen, false);
    EXPECT_NE(moveFromUci(pos, best.substr(9, best.find(' ', 9) - 9)), NoMove) << best;
    EXPECT_TRUE(workersIdle());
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
      EXPECT_TRUE(workersIdle());
    }
}

// A node count small enough for the helpers to spend it while the main
// worker wakes them: the move played is still one a finished iteration
// chose, the line shown with it, never the first move generated. (Large
// enough that some thread can finish its first iteration: with 1500 nodes
// among eight threads none may.)
TEST_F(ThreadsInProcess, ASmallNodeLimitOnManyThreadsPlaysASearchedLine) {
  const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  engine->options()["Threads"].setValue("8");
  for (int32_t limit : {4000, 8000})
    for (int i = 0; i < 8; ++i) {
      GoLimits limits;
      limits.maxNodes = limit;
      auto [info, best] = search(fen, limits);
      SCOPED_TRACE("limit " + std::to_string(limit) + ", search " + std::to_string(i));
      const size_t pv = info.find(" pv ");
      ASSERT_NE(pv, std::string::npos) << info;
      const std::string shown = info.substr(pv + 4, info.find(' ', pv + 4) - pv - 4);
      EXPECT_EQ(best.substr(9, best.find(' ', 9) - 9), shown) << info << "\n" << best;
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
  const char* const positions[] = {
      "startpos moves e2e4 e7e5 g1f3 b8c6",
      "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  for (const char* threads : {"4", "32"}) {
    SCOPED_TRACE(std::string(threads) + " threads");
    EngineProcess engine;
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    engine.send(std::string("setoption name Threads value ") + threads + "\n");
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
    for (const char* count : {"2", threads}) {
      engine.send(std::string("setoption name Threads value ") + count +
                  "\nposition startpos\ngo depth 8\n");
      EXPECT_TRUE(readUpTo(engine, "bestmove ")) << count;
    }
    engine.send("go infinite\n");
    EXPECT_TRUE(readUpTo(engine, "info depth 6 "));
    engine.send("quit\n");
    EXPECT_TRUE(readUpTo(engine, "bestmove "));
    EXPECT_EQ(engine.waitExit(60000), 0) << engine.errorText();
  }
}

// The command loop reads on while the workers search: "isready" is answered
// before the search ends, a command that needs the game waits for the
// "bestmove" of a search that ends by itself, and is refused while the
// search waits for "stop".
TEST(ThreadsEngine, TheCommandLoopAnswersWhileTheSearchRuns) {
  initProgramTables();
  EngineProcess engine;
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("setoption name Threads value 2\nsetoption name OwnBook value false\n"
              "position startpos\ngo infinite\n");
  ASSERT_TRUE(readUpTo(engine, "info depth 5 "));
  engine.send("isready\n");
  std::string answer;
  while (engine.readLine(answer, 60000) && answer.rfind("info ", 0) == 0) {}
  EXPECT_EQ(answer, "readyok");

  engine.send("position startpos moves e2e4\n");
  while (engine.readLine(answer, 60000) && answer.rfind("info depth", 0) == 0) {}
  EXPECT_EQ(answer.rfind("info string position refused: ", 0), 0u) << answer;
  engine.send("stop\n");
  ASSERT_TRUE(readUpTo(engine, "bestmove "));

  // The second "go" runs after the first one's "bestmove", on the position
  // the "position" between them set, which the first search did not see.
  engine.send("position startpos\ngo depth 9\nposition startpos moves e2e4 e7e5\ngo depth 1\n");
  ASSERT_TRUE(readUpTo(engine, "bestmove "));
  std::string second;
  while (engine.readLine(line, 60000)) {
    if (line.rfind("info depth 1 ", 0) == 0) second = line;
    if (line.rfind("bestmove ", 0) == 0) break;
  }
  Position pos;
  pos.setFromFen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", false);
  const size_t pv = second.find(" pv ");
  ASSERT_NE(pv, std::string::npos) << second;
  EXPECT_NE(moveFromUci(pos, second.substr(pv + 4, second.find(' ', pv + 4) - pv - 4)), NoMove)
      << second;
  engine.send("quit\n");
  EXPECT_EQ(engine.waitExit(60000), 0) << engine.errorText();
}

// Sanitizers reserve far more address space than the limit below allows.
#ifndef KESTRUN_SANITIZED
TEST(ThreadsEngine, AThreadThatCannotBeCreatedIsReportedAndTheSearchGoesOn) {
  // Too little address space for 32 thread stacks; the table is made first.
  const std::string command = std::string("ulimit -v 200000 && exec ") + KESTRUN_BINARY +
                              " <<'END'\nisready\nsetoption name Threads value 32\ngo depth 1\nEND\n";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int status = pclose(pipe);
  EXPECT_TRUE(std::regex_search(
      out, std::regex("\ninfo string Threads 32: the system would start only [0-9]+ of the 32 "
                      "threads; the search goes on with [0-9]+\n(info [^\n]*\n)*bestmove ")))
      << out;
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
