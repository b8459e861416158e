// Searches of the real engine binary through pipes: time limits, "stop",
// "quit" and the end of input during a search, "isready" while thinking,
// and the benchmark. Time margins are generous: these check behaviour, not
// speed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "../shell/engine_process.h"
#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/piece_square.h"
#include "search/limits.h"
#include "search/strength.h"
#include "search/time.h"
#include "search/tuning.h"
#include "test_games.h"

namespace {

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// An engine past its banner, with the book off.
struct Engine : EngineProcess {
  Engine() {
    std::string banner;
    readLine(banner);
    send("setoption name OwnBook value false\nsetoption name Threads value 1\n");
  }
  // Milliseconds until the "bestmove" line that answers what was just sent.
  int64_t timeToBestMove(std::vector<std::string>* lines = nullptr) {
    int64_t start = nowMs();
    std::vector<std::string> got;
    for (std::string l; readLine(l, 30000);) {
      got.push_back(l);
      if (l.rfind("bestmove ", 0) == 0) break;
    }
    if (lines) *lines = got;
    return got.empty() || got.back().rfind("bestmove ", 0) != 0 ? -1 : nowMs() - start;
  }
};

TEST(EngineSearch, MoveTimeIsKept) {
  Engine engine;
  engine.send("position startpos\ngo movetime 300\n");
  int64_t t = engine.timeToBestMove();
  ASSERT_GE(t, 0);
  EXPECT_GE(t, 250);
  EXPECT_LT(t, 1300);
}

TEST(EngineSearch, ClockIsNeverOverrun) {
  struct Case {
    const char* go;
    int64_t clock;
  } cases[] = {{"go wtime 1000 btime 1000", 1000},
               {"go wtime 300 btime 300 winc 0 binc 0", 300},
               {"go wtime 5000 btime 5000 movestogo 5", 5000},
               {"go wtime 2000 btime 2000 winc 100 binc 100", 2000}};
  for (const Case& c : cases) {
    Engine engine;
    engine.send(std::string("position startpos moves e2e4\n") + c.go + "\n");
    int64_t t = engine.timeToBestMove();
    ASSERT_GE(t, 0) << c.go;
    EXPECT_LT(t, c.clock) << c.go;
  }
}

TEST(EngineSearch, StopIsAnsweredOnceAndTheNextCommandsAreKept) {
  Engine engine;
  engine.send("position startpos\ngo infinite\n");
  std::string line;
  ASSERT_TRUE(engine.readLine(line));  // the search is under way
  // "stop" and the following commands arrive together: the stop ends the
  // first search only, the position waits for its "bestmove", and the
  // "isready" is answered whether or not the second search still runs.
  engine.send("stop\nposition fen k7/8/1K6/8/8/8/8/1R6 b - - 0 1\ngo depth 3\nisready\n");
  std::vector<std::string> lines = engine.readUntil("readyok", 30000);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "readyok");
  while (countPrefix(lines, "bestmove a8b8") == 0 && engine.readLine(line, 30000))
    lines.push_back(line);
  EXPECT_EQ(countPrefix(lines, "bestmove "), 2);
  EXPECT_EQ(countPrefix(lines, "bestmove a8b8"), 1);
  engine.send("quit\n");
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(EngineSearch, IsreadyDuringASearchIsAnsweredAtOnce) {
  Engine engine;
  engine.send("position startpos\ngo infinite\n");
  std::string line;
  ASSERT_TRUE(engine.readLine(line));
  engine.send("isready\n");
  std::vector<std::string> lines = engine.readUntil("readyok", 10000);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "readyok");
  EXPECT_EQ(countPrefix(lines, "bestmove "), 0);  // still searching
  engine.send("stop\n");
  EXPECT_GE(engine.timeToBestMove(), 0);
  engine.closeInput();
  EXPECT_EQ(engine.waitExit(), 0);
}

TEST(EngineSearch, QuitOrEndOfInputDuringASearchStillAnswers) {
  for (bool quit : {true, false}) {
    Engine engine;
    engine.send("position startpos\ngo infinite\n");
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    if (quit)
      engine.send("quit\n");
    else
      engine.closeInput();
    std::vector<std::string> lines;
    EXPECT_GE(engine.timeToBestMove(&lines), 0) << quit;
    EXPECT_EQ(engine.waitExit(), 0) << quit;
  }
}

TEST(EngineSearch, InfiniteSearchWaitsForStopAfterItsLastIteration) {
  Engine engine;
  // Mate in one: the iterations run out quickly, but "bestmove" waits.
  engine.send("position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\ngo infinite\n");
  std::string line;
  bool sawMate = false;
  while (!sawMate && engine.readLine(line, 20000)) {
    ASSERT_NE(line.rfind("bestmove", 0), 0u) << line;
    sawMate = line.find("score mate 1 ") != std::string::npos;
  }
  ASSERT_TRUE(sawMate);
  engine.send("isready\n");
  std::vector<std::string> lines = engine.readUntil("readyok", 20000);
  EXPECT_EQ(countPrefix(lines, "bestmove "), 0);
  engine.send("stop\n");
  lines.clear();
  EXPECT_GE(engine.timeToBestMove(&lines), 0);
  EXPECT_EQ(lines.back().rfind("bestmove a1a8", 0), 0u) << lines.back();
}

TEST(EngineSearch, PonderingAnswersOnlyAfterPonderhit) {
  // At full strength the clock ends the search; at a weakened level the
  // node limit ends it long before, and the answer still waits.
  for (const char* setup : {"", "setoption name UCI_LimitStrength value true\n"}) {
    Engine engine;
    engine.send(std::string(setup) +
                "position startpos moves e2e4\ngo ponder wtime 1000 btime 1000\n");
    std::string line;
    ASSERT_TRUE(engine.readLine(line));
    // Long past the time this clock allows for a move, still no answer.
    engine.send("isready\n");
    std::vector<std::string> lines = engine.readUntil("readyok", 10000);
    EXPECT_EQ(countPrefix(lines, "bestmove "), 0) << setup;
    usleep(1500 * 1000);
    engine.send("isready\n");
    lines = engine.readUntil("readyok", 10000);
    EXPECT_EQ(countPrefix(lines, "bestmove "), 0) << setup;
    engine.send("ponderhit\n");
    int64_t t = engine.timeToBestMove();
    EXPECT_GE(t, 0) << setup;
    EXPECT_LT(t, 1000) << setup;
  }
}

// What a weakened level (UCI_Elo 1500) holds its answer back for on a
// clock, and the most a full-strength search of that clock may take.
struct Hold {
  int64_t answerAt;
  int64_t fullStrengthMost;
};
Hold weakenedHold(int64_t time, int64_t increment) {
  GoLimits limits;
  limits.time = time;
  limits.increment = increment;
  TimeOptions options;
  takeMoveOverhead(limits, options.moveOverhead);
  options.ponder = false;  // no "go ponder" has come
  TimeBudget budget;
  budget.startBudget(limits, 0, options);
  return {weakenedAnswerTime(strengthPlan(true, 1500, MaxSkillLevel), limits, budget),
          budget.hardLimit()};
}

TEST(EngineSearch, AWeakenedLevelTakesSomeOfItsTime) {
  // Its nodes take a few milliseconds; on a clock it answers after a share
  // of the time planned for the move, never past what full strength may
  // take; a fixed move time it keeps; a search to a node count or a depth
  // answers once done, whatever clock comes with it.
  const Hold shortClock = weakenedHold(4000, 100), game = weakenedHold(60000, 1000);
  ASSERT_GT(shortClock.answerAt, 20);
  const std::string gameClock = " wtime 60000 btime 60000 winc 1000 binc 1000";
  struct Case {
    std::string go;
    int64_t least, most;
  } cases[] = {
      {"go wtime 4000 btime 4000 winc 100 binc 100", shortClock.answerAt,
       shortClock.fullStrengthMost},
      {"go movetime 300", 290, 1300},
      {"go nodes 3000" + gameClock, 0, game.answerAt},
      {"go depth 2" + gameClock, 0, game.answerAt},
  };
  Engine engine;
  engine.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1500\n");
  for (const Case& c : cases) {
    engine.send("position startpos moves e2e4\n" + c.go + "\n");
    const int64_t t = engine.timeToBestMove();
    ASSERT_GE(t, 0) << c.go;
    EXPECT_GE(t + 2, c.least) << c.go;  // the clocks round to milliseconds
    EXPECT_LT(t, c.most) << c.go;
  }
}

TEST(EngineSearch, StopOrQuitEndsAWeakenedLevelsHoldAtOnce) {
  const Hold game = weakenedHold(60000, 1000);
  for (const char* command : {"stop", "quit"}) {
    Engine engine;
    engine.send(
        "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1500\n"
        "position startpos\ngo wtime 60000 btime 60000 winc 1000 binc 1000\n");
    // The search's last line: its nodes are spent, the answer held.
    std::string line;
    while (engine.readLine(line, 20000) && line.rfind("info nodes ", 0) != 0) {
      ASSERT_NE(line.rfind("bestmove ", 0), 0u) << line;
    }
    ASSERT_EQ(line.rfind("info nodes ", 0), 0u) << line;
    // The command loop still answers meanwhile.
    engine.send("isready\n");
    std::vector<std::string> lines = engine.readUntil("readyok", 10000);
    EXPECT_EQ(countPrefix(lines, "bestmove "), 0) << command;
    engine.send(std::string(command) + "\n");
    const int64_t t = engine.timeToBestMove();
    EXPECT_GE(t, 0) << command;
    EXPECT_LT(t, game.answerAt / 2) << command;
    if (std::string(command) == "quit") {
      EXPECT_EQ(engine.waitExit(), 0);
    }
  }
}

TEST(EngineSearch, MalformedGoLinesStillAnswer) {
  Engine engine;
  for (const char* go : {"go wtime abc", "go depth -5", "go nodes 99999999999999999999 depth 2",
                         "go depth 3 movetime -20", "go nodes 1", "go movestogo -3 wtime 1000",
                         "go wtime 2147483647 winc 2147483647 movestogo 1 depth 2"}) {
    engine.send(std::string("position startpos\n") + go + "\n");
    std::vector<std::string> lines;
    EXPECT_GE(engine.timeToBestMove(&lines), 0) << go;
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back(), "bestmove (none)") << go;
    // Stopped before a root move was valued, a search has no score to show.
    for (const std::string& l : lines) EXPECT_EQ(l.find(" score mate 0"), std::string::npos) << l;
  }
  engine.send("setoption name MultiPV value 3\nposition startpos\ngo nodes 1\n");
  std::vector<std::string> lines;
  EXPECT_GE(engine.timeToBestMove(&lines), 0);
  for (const std::string& l : lines) EXPECT_EQ(l.find(" score mate 0"), std::string::npos) << l;
  engine.closeInput();
  EXPECT_EQ(engine.waitExit(), 0);
}

// Clocks, move times and node counts of 2^31 and above were read as no
// number, and the engine moved at once: each of these must still be
// thinking after a moment, and answer "stop".
TEST(EngineSearch, LargeNumbersAreLongSearches) {
  Engine engine;
  for (const char* go :
       {"go wtime 2147483648 btime 2147483648", "go wtime 4294967296 btime 4294967296",
        "go wtime 10000000000 btime 10000000000 movestogo 4294967297",
        "go wtime 9223372036854775808 btime 9223372036854775808 winc 99999999999999999999",
        "go movetime 2147483648", "go movetime 99999999999999999999", "go nodes 3000000000",
        "go depth 4294967297"}) {
    engine.send(std::string("position startpos\n") + go + "\n");
    const int64_t start = nowMs();
    std::string line;
    bool answered = false;
    while (!answered && nowMs() - start < 300)
      if (engine.readLine(line, 50)) answered = line.rfind("bestmove ", 0) == 0;
    EXPECT_FALSE(answered) << go;
    engine.send("stop\n");
    if (!answered) {
      EXPECT_GE(engine.timeToBestMove(), 0) << go;
    }
  }
  engine.closeInput();
  EXPECT_EQ(engine.waitExit(), 0);
}

// The score, node count and best move of a fixed-depth search on one thread.
std::string searchResult(const std::string& position, int depth) {
  Engine engine;
  engine.send(position + "\ngo depth " + std::to_string(depth) + "\n");
  std::vector<std::string> lines;
  if (engine.timeToBestMove(&lines) < 0) return "no answer";
  const std::string prefix = "info depth " + std::to_string(depth) + " ";
  std::string info;
  for (const std::string& l : lines)
    if (l.rfind(prefix, 0) == 0 && l.find(" multipv 1 ") != std::string::npos) info = l;
  size_t score = info.find(" score "), nps = info.find(" nps ");
  if (score == std::string::npos || nps == std::string::npos) return "no info line";
  return info.substr(score, nps - score) + " " + lines.back();
}

// The same game from a position 100 plies before its end: with its counter
// below 100, nothing earlier can change what a search sees.
std::string lastHundredPlies(const std::string& fen, const std::vector<std::string>& moves) {
  Position pos;
  pos.setFromFen(fen, false);
  std::deque<PositionState> states;
  const size_t cut = moves.size() - 100;
  for (size_t i = 0; i < cut; ++i) pos.doMove(moveFromUci(pos, moves[i]), states.emplace_back());
  return "position fen " + pos.toFen() + " " + std::to_string(pos.rule50()) + " " +
         std::to_string(pos.gamePly() / 2 + 1) + " moves" + joined(moves, cut);
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A game of a user's report froze after depth 10: its 159 plies ran past the
// old ring of state records. It returns, and gives what its last 100 plies
// give; so does a random game of 600 plies that ends with a high counter.
TEST(EngineSearch, LongGamesSearchLikeTheirLastHundredPlies) {
  initBitboards();
  initZobrist();
  initPieceSquare();
  const std::string reported =
      "r1bqk1nr/ppp2ppp/2n1p3/3p4/1b1PP3/2N5/PPP1NPPP/R1BQKB1R w KQkq - 4 5";
  const std::vector<std::string> reportedMoves = words(
      "e4d5 e6d5 a2a3 b4a5 e2g3 g8e7 f1e2 e7f5 g3f5 c8f5 e1g1 e8g8 c3a4 d8d6 c2c3 a5b6 c1e3 f8e8 "
      "f1e1 c6a5 a4c5 b6c5 d4c5 d6c6 b2b3 f5e4 e2f1 a8d8 a1a2 d8d7 a2e2 d7e7 f2f3 e4f5 e3f2 e7e2 "
      "e1e2 e8e2 f1e2 c6d7 g2g4 f5e6 g1g2 f7f5 h2h3 a7a6 f2g3 g7g5 d1d4 f5f4 g3f2 a5c6 d4f6 d7e7 "
      "f6e7 c6e7 h3h4 h7h6 b3b4 e7c6 a3a4 g8f7 e2d1 f7f6 d1c2 c6e5 f2d4 e6d7 h4h5 d7e8 a4a5 e8d7 "
      "g2f2 c7c6 f2e2 d7c8 c2h7 c8e6 h7c2 e6c8 e2d2 c8e6 d2d1 e6c8 d1c1 c8d7 c2g6 d7c8 g6c2 c8d7 "
      "c2g6 d7c8 c1d2 c8e6 g6d3 e6c8 d2e2 c8e6 d3h7 e6c8 h7c2 c8e6 e2f2 e6d7 f2e1 d7e6 c2b1 e6d7 "
      "b1d3 d7e6 d3b1 e6d7 e1f2 d7e6 b1h7 e6d7 f2e2 d7c8 e2e1 c8d7 h7d3 d7e6 d3g6 e6c8 g6h7 c8d7 "
      "h7g6 d7c8 e1d1 c8d7 g6c2 d7c8 d1d2 c8e6 c2b1 e6d7 d2c1 d7e6 c1b2 e6d7 b2c1 d7e6 c1b2 e6d7 "
      "b1h7 d7e6 b2c2 e6f7 c2b2 f7e6 b2c2 e6f7 h7g6 f7e6 c2d1 e6d7 d1e2 d7e6 g6d3");
  ASSERT_EQ(reportedMoves.size(), 159u);
  LongGame random;
  for (unsigned seed = 1; random.rule50 < 80; ++seed) random = randomLongGame(seed, 600, 90);

  struct Case {
    std::string fen;
    std::vector<std::string> moves;
    int depth;
  } cases[] = {{reported, reportedMoves, 18}, {StartFEN, random.moves, 12}};
  // The hand-written evaluation: the move generator follows the piece
  // lists, whose order the earlier moves decide, so the equally valued moves
  // that a net's finer values make common may come in another order.
  const std::string handWritten = "setoption name Use NNUE value false\n";
  for (const Case& c : cases) {
    const std::string whole =
        searchResult(handWritten + "position fen " + c.fen + " moves" + joined(c.moves), c.depth);
    EXPECT_EQ(whole.rfind(" score ", 0), 0u) << whole;
    EXPECT_EQ(whole, searchResult(handWritten + lastHundredPlies(c.fen, c.moves), c.depth))
        << c.moves.size();
  }
}

// The fields of an iteration's "info depth" line, which come in the order
// interfaces expect; false for a line of any other form.
struct IterationInfo {
  int depth = 0, seldepth = 0, hashfull = 0;
  std::vector<std::string> pv;
};
bool parseIterationInfo(const std::string& line, IterationInfo& info) {
  const std::vector<std::string> w = words(line);
  size_t i = 0;
  const auto next = [&]() { return i < w.size() ? w[i++] : std::string(); };
  const auto number = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("-0123456789") == std::string::npos;
  };
  if (next() != "info") return false;
  int64_t value[8];
  const char* const names[8] = {"depth", "seldepth", "multipv", "score",
                                "nodes", "nps",      "hashfull", "time"};
  for (int k = 0; k < 8; ++k) {
    if (next() != names[k]) return false;
    if (k == 3) {
      const std::string unit = next();
      if (unit != "cp" && unit != "mate") return false;
    }
    const std::string v = next();
    if (!number(v)) return false;
    value[k] = std::stoll(v);
    if (k == 3 && i < w.size() && (w[i] == "lowerbound" || w[i] == "upperbound")) ++i;
  }
  if (next() != "pv" || i == w.size()) return false;
  info.depth = static_cast<int>(value[0]);
  info.seldepth = static_cast<int>(value[1]);
  info.hashfull = static_cast<int>(value[6]);
  info.pv.assign(w.begin() + static_cast<std::ptrdiff_t>(i), w.end());
  return true;
}

// Every line of a search that reports an iteration, parsed.
std::vector<IterationInfo> iterationsOf(const std::vector<std::string>& lines) {
  std::vector<IterationInfo> found;
  for (const std::string& l : lines) {
    if (l.rfind("info depth ", 0) != 0 || l.find(" pv ") == std::string::npos) continue;
    IterationInfo info;
    EXPECT_TRUE(parseIterationInfo(l, info)) << l;
    found.push_back(info);
  }
  return found;
}

TEST(EngineSearch, InfoLinesCarrySelectiveDepthAndHashUse) {
  Engine engine;
  engine.send("setoption name Hash value 4\nposition startpos\ngo depth 12\n");
  std::vector<std::string> lines;
  ASSERT_GE(engine.timeToBestMove(&lines), 0);
  std::vector<IterationInfo> deep = iterationsOf(lines);
  ASSERT_EQ(deep.size(), 12u);
  for (const IterationInfo& info : deep) {
    // A fresh search reaches at least its depth; quiescence goes beyond.
    EXPECT_GE(info.seldepth, info.depth);
    EXPECT_LE(info.seldepth, 216);
    EXPECT_LE(info.hashfull, 1000);
  }
  EXPECT_GT(deep.back().hashfull, 100);

  // Entries of the last search do not count for the next one.
  engine.send("go depth 1\n");
  ASSERT_GE(engine.timeToBestMove(&lines), 0);
  std::vector<IterationInfo> shallow = iterationsOf(lines);
  ASSERT_EQ(shallow.size(), 1u);
  EXPECT_LT(shallow[0].hashfull, 10);

  // The helpers' plies count too; the form stays.
  engine.send("setoption name Threads value 4\nposition startpos moves d2d4\ngo depth 12\n");
  ASSERT_GE(engine.timeToBestMove(&lines), 0);
  std::vector<IterationInfo> shared = iterationsOf(lines);
  ASSERT_GE(shared.size(), 12u);
  for (const IterationInfo& info : shared) {
    EXPECT_GE(info.seldepth, 1);
    EXPECT_LE(info.seldepth, 216);
  }
}

// Principal variations that the collected line alone would cut to a move or
// two (a table hit below the root) are printed as the table continues them:
// legal, without a repeated position, about the depth searched. The best
// move is still the first move of the line.
TEST(EngineSearch, WholePrincipalVariations) {
  initBitboards();
  initZobrist();
  initPieceSquare();
  struct Case {
    const char* fen;
    int depth;
  } cases[] = {{StartFEN, 16},
               {"r1bq1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P3/2NP1N2/PPP2PPP/R2Q1RK1 b - - 1 7", 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Engine engine;
    // The hand-written evaluation: a placeholder net's random values make
    // searches this deep many times longer.
    engine.send(std::string("setoption name Use NNUE value false\nposition fen ") + c.fen +
                "\ngo depth " + std::to_string(c.depth) + "\n");
    std::vector<std::string> lines;
    ASSERT_GE(engine.timeToBestMove(&lines), 0);
    std::vector<IterationInfo> iterations = iterationsOf(lines);
    ASSERT_FALSE(iterations.empty());
    for (const IterationInfo& info : iterations) {
      Position pos;
      ASSERT_TRUE(pos.setFromFen(c.fen, false));
      std::deque<PositionState> states;
      std::vector<Key> seen = {pos.key()};
      for (const std::string& text : info.pv) {
        const Move m = moveFromUci(pos, text);
        ASSERT_NE(m, NoMove) << "depth " << info.depth << ": " << text;
        pos.doMove(m, states.emplace_back());
        EXPECT_EQ(std::count(seen.begin(), seen.end(), pos.key()), 0) << text;
        seen.push_back(pos.key());
      }
    }
    const IterationInfo& last = iterations.back();
    EXPECT_EQ(last.depth, c.depth);
    EXPECT_GE(last.pv.size(), 10u);
    EXPECT_EQ(lines.back().rfind("bestmove " + last.pv[0], 0), 0u) << lines.back();
  }
}

uint64_t benchNodes(const std::string& errorText) {
  size_t at = errorText.find("Nodes searched  : ");
  if (at == std::string::npos) return 0;
  return std::stoull(errorText.substr(at + 18));
}

TEST(EngineSearch, BenchIsRepeatableAndIgnoresWhatInputHolds) {
  uint64_t counts[3];
  for (int run = 0; run < 3; ++run) {
    // The hand-written evaluation: a placeholder net's random values make
    // the bench many times longer.
    EngineProcess engine({"bench", "16", "1", "6", "default", "depth", "false"});
    if (run == 1) engine.send("quit\nstop\n");  // must not cut the searches short
    engine.closeInput();
    std::string out = engine.readAll();
    ASSERT_EQ(engine.waitExit(60000), 0);
    counts[run] = benchNodes(engine.errorText());
    EXPECT_NE(engine.errorText().find("Bench position: 16/16"), std::string::npos);
    size_t bestmoves = 0;
    for (size_t at = out.find("bestmove "); at != std::string::npos; at = out.find("bestmove ", at + 1))
      ++bestmoves;
    EXPECT_EQ(bestmoves, 16u);
  }
  EXPECT_GT(counts[0], 0u);
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[2], counts[0]);
}

TEST(EngineSearch, BenchLimitedByNodes) {
  EngineProcess engine({"bench", "16", "1", "5000", "default", "nodes"});
  engine.closeInput();
  engine.readAll();
  ASSERT_EQ(engine.waitExit(60000), 0);
  const uint64_t nodes = benchNodes(engine.errorText());
  EXPECT_GE(nodes, 16u * 5000u);
  EXPECT_LE(nodes, 16u * 5300u);
}

// A node limit stops the search within a few hundred nodes past it (the
// unwinding after the stop), however many threads share the work.
TEST(EngineSearch, GoNodesSearchesAboutThatMany) {
  Engine engine;
  for (const char* threads : {"1", "4", "15"})
    for (int limit : {20000, 300000}) {
      engine.send(std::string("setoption name Threads value ") + threads +
                  "\nposition startpos moves e2e4\ngo nodes " + std::to_string(limit) + "\n");
      std::vector<std::string> lines;
      ASSERT_GE(engine.timeToBestMove(&lines), 0);
      ASSERT_GE(lines.size(), 2u);
      const std::string& last = lines[lines.size() - 2];
      ASSERT_EQ(last.rfind("info nodes ", 0), 0u) << last;
      const int64_t nodes = std::stoll(last.substr(11));
      SCOPED_TRACE(std::string(threads) + " threads, limit " + std::to_string(limit));
      EXPECT_GE(nodes, limit);
      EXPECT_LE(nodes, limit + 400);
    }
}

}  // namespace

namespace {

// The nodes of each finished iteration's last line, by depth.
std::vector<int64_t> iterationNodes(const std::vector<std::string>& lines) {
  std::vector<int64_t> nodes;
  for (const std::string& l : lines) {
    if (l.rfind("info depth ", 0) != 0 || l.find(" pv ") == std::string::npos ||
        l.find("bound") != std::string::npos)
      continue;
    const size_t depth = std::stoul(l.substr(11));
    const size_t at = l.find(" nodes ");
    if (at == std::string::npos) continue;
    nodes.resize(std::max(nodes.size(), depth), 0);
    nodes[depth - 1] = std::stoll(l.substr(at + 7));
  }
  return nodes;
}

TEST(EngineSearch, SoftnodesEndsAtTheFirstIterationPastThem) {
  Engine engine;
  const struct {
    const char* go;
    int64_t soft, hard;
  } cases[] = {{"go softnodes 20000", 20000, 0},
               {"go softnodes 5000", 5000, 0},
               {"go softnodes 200000 nodes 30000", 200000, 30000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.go);
    engine.send(std::string("ucinewgame\nposition startpos moves e2e4\n") + c.go + "\n");
    std::vector<std::string> lines;
    ASSERT_GE(engine.timeToBestMove(&lines), 0);
    const std::vector<int64_t> nodes = iterationNodes(lines);
    ASSERT_GE(nodes.size(), 2u);
    const std::string& last = lines[lines.size() - 2];
    ASSERT_EQ(last.rfind("info nodes ", 0), 0u) << last;
    const int64_t total = std::stoll(last.substr(11));
    if (c.hard) {
      // The hard limit cuts the iteration it falls in.
      EXPECT_GE(total, c.hard);
      EXPECT_LE(total, c.hard + 400);
    } else {
      EXPECT_GE(nodes.back(), c.soft);
      EXPECT_LT(nodes[nodes.size() - 2], c.soft);
      EXPECT_EQ(total, nodes.back());
    }
  }
}

}  // namespace
