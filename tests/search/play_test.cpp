// Whole searches through the "go" command, in-process: mates, forced and
// missing moves, repetition, several lines, reduced strength, output texts.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "search/driver.h"
#include "search/node_count.h"
#include "search/node_rules.h"
#include "search/strength.h"
#include "search/time.h"
#include "search/tt.h"
#include "shell/engine.h"
#include "test_tables.h"

namespace {

class PlayTest : public ::testing::Test {
 protected:
  // Searches here are limited by depth; the test input stays open and
  // silent, so that it does not end them.
  PlayTest()
      : engine((initProgramTables(), std::make_unique<Engine>(LineInput("", true), 0))),
        root(engine->root()),
        options(engine->options()) {
    options["OwnBook"].setValue("false");
    options["Hash"].setValue("16");
    options["Threads"].setValue("1");
    engine->captureOutput(true);
  }
  std::vector<std::string> run(const std::string& line) {
    engine->execute(line);
    std::vector<std::string> lines;
    std::istringstream in(engine->takeOutput());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // The info line of the last iteration (multipv 1) before "bestmove".
  static std::string lastScoreLine(const std::vector<std::string>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (it->find(" multipv 1 ") != std::string::npos) return *it;
    return "";
  }
  static std::string bestMoveOf(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
      if (l.rfind("bestmove ", 0) == 0) return l.substr(9, l.find(' ', 9) - 9);
    return "";
  }
  std::unique_ptr<Engine> engine;
  Position& root;
  OptionTable& options;
};

TEST_F(PlayTest, ForcedMatesAreFound) {
  std::ifstream in(std::string(KESTRUN_TEST_DATA) + "/mates.epd");
  ASSERT_TRUE(in.good());
  int checked = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string board, side, castling, ep;
    fields >> board >> side >> castling >> ep;
    size_t ce = line.find("ce +M");
    ASSERT_NE(ce, std::string::npos) << line;
    int mateIn = std::stoi(line.substr(ce + 5));
    std::string fen = board + " " + side + " " + castling + " " + ep;
    run("ucinewgame");
    run("position fen " + fen);
    // Razoring hides some quiet mating lines at low depths; 16 plies find all.
    std::vector<std::string> out = run("go depth 16");
    EXPECT_NE(lastScoreLine(out).find("score mate " + std::to_string(mateIn) + " "),
              std::string::npos)
        << fen << "\n" << lastScoreLine(out);
    Position pos;
    pos.setFromFen(fen, false);
    EXPECT_NE(moveFromUci(pos, bestMoveOf(out)), NoMove) << fen;
    ++checked;
  }
  EXPECT_GE(checked, 12);
}

TEST_F(PlayTest, NoLegalMoveAnswersNone) {
  struct Case {
    const char* fen;
    const char* info;
  } cases[] = {{"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},
               {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                "info depth 0 score mate 0"}};
  for (const Case& c : cases) {
    run(std::string("position fen ") + c.fen);
    std::vector<std::string> out = run("go depth 6");
    ASSERT_GE(out.size(), 2u) << c.fen;
    EXPECT_EQ(out.front(), c.info);
    EXPECT_EQ(out.back(), "bestmove (none)");
  }
}

TEST_F(PlayTest, OneLegalMoveIsPlayed) {
  run("position fen k7/8/1K6/8/8/8/8/1R6 b - - 0 1");
  ASSERT_EQ(LegalMoves(root).size(), 1);
  std::vector<std::string> out = run("go depth 4");
  EXPECT_EQ(out.back().rfind("bestmove a8b8", 0), 0u) << out.back();
}

TEST_F(PlayTest, RepetitionIsSeenAsADraw) {
  // A queen down, White repeats the position with Nf3 rather than lose.
  run("position fen 7k/8/8/8/8/8/q7/6NK w - - 0 1 moves g1f3 h8g8 f3g1 g8h8");
  std::vector<std::string> out = run("go depth 6");
  EXPECT_NE(lastScoreLine(out).find(" score cp 0 "), std::string::npos) << lastScoreLine(out);
  EXPECT_EQ(bestMoveOf(out), "g1f3");
}

TEST_F(PlayTest, MultiPvPrintsEveryLine) {
  run("setoption name MultiPV value 3");
  std::vector<std::string> out = run("go depth 4");
  std::vector<std::string> last;
  for (const std::string& l : out)
    if (l.rfind("info depth 4 seldepth ", 0) == 0) last.push_back(l);
  ASSERT_EQ(last.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(last[i].find(" multipv " + std::to_string(i + 1) + " score "), std::string::npos);
  // Three different first moves.
  auto firstMove = [](const std::string& l) { return l.substr(l.find(" pv ") + 4, 4); };
  EXPECT_NE(firstMove(last[0]), firstMove(last[1]));
  EXPECT_NE(firstMove(last[1]), firstMove(last[2]));
  EXPECT_NE(firstMove(last[0]), firstMove(last[2]));
}

TEST_F(PlayTest, LowestSkillLevelPlaysALegalMove) {
  run("setoption name Skill Level value 0");
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> out = run("go depth 3");
    EXPECT_NE(moveFromUci(root, bestMoveOf(out)), NoMove);
    // Four lines are searched, one is printed: the best at each iteration,
    // then the one played.
    for (const std::string& l : out)
      if (l.find(" pv ") != std::string::npos) {
        EXPECT_NE(l.find(" multipv 1 "), std::string::npos) << l;
      }
  }
}

// A weakened level, through the options and a clock: the move played is
// legal and is the first move of the last line shown, whose second move is
// the ponder move; the search stays within its node limit. Positions with
// tactics, quiet ones and one with a single legal move, at either end of
// the scale and through "Skill Level".
TEST_F(PlayTest, WeakenedLevelPlaysTheLineItShows) {
  const char* fens[] = {
      "startpos",
      "fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
      "fen 6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1",
      "fen k7/8/1K6/8/8/8/8/1R6 b - - 0 1",
      "fen 2r3k1/pp3ppp/8/3n4/8/1B3N2/PP3PPP/4R1K1 b - - 0 1",
  };
  struct Level {
    const char* limit;
    const char* elo;
    const char* skill;
  } levels[] = {{"true", "1320", "20"}, {"true", "3000", "20"}, {"false", "1320", "7"}};
  for (const Level& level : levels) {
    run(std::string("setoption name UCI_LimitStrength value ") + level.limit);
    run(std::string("setoption name UCI_Elo value ") + level.elo);
    run(std::string("setoption name Skill Level value ") + level.skill);
    const StrengthPlan plan = strengthPlan(readSearchOptions(options).limitStrength,
                                           readSearchOptions(options).elo,
                                           readSearchOptions(options).skillLevel);
    ASSERT_TRUE(plan.weakened);
    for (const char* fen : fens)
      for (int n = 0; n < 2; ++n) {
        run(std::string("position ") + fen);
        std::vector<std::string> out = run("go wtime 3000 btime 3000 winc 30 binc 30");
        const std::string best = bestMoveOf(out);
        ASSERT_NE(moveFromUci(root, best), NoMove) << fen << " " << level.elo;
        std::string shown;
        for (const std::string& l : out)
          if (l.rfind("info ", 0) == 0 && l.find(" pv ") != std::string::npos) shown = l;
        std::istringstream line(shown.substr(shown.find(" pv ") + 4));
        std::string first, second;
        line >> first >> second;
        EXPECT_EQ(first, best) << fen << "\n" << shown;
        const std::string& last = out.back();
        if (!second.empty()) {
          EXPECT_EQ(last, "bestmove " + best + " ponder " + second) << fen;
        }
        EXPECT_LE(searchedNodes(engine->searcher().pool), uint64_t(plan.nodes + 64)) << fen;
      }
  }
}

// Under a clock a weakened level holds its "bestmove" back, after the
// search and the draw: a position searched so shows the same lines (all
// four of every iteration) and the same node count as when searched to the
// level's own node limit, which answers at once. Only the pick's line may
// differ: its draw skips steps read from the clock.
TEST_F(PlayTest, AHeldAnswerComesFromTheSameSearch) {
  run("setoption name UCI_LimitStrength value true");
  run("setoption name MultiPV value 4");
  const std::regex clockFields(" (nps|time|hashfull) [0-9]+");
  for (const char* elo : {"1500", "1864"})
    for (const char* fen :
         {"startpos", "fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"}) {
      run(std::string("setoption name UCI_Elo value ") + elo);
      auto searched = [&](const std::string& go, int64_t& ms) {
        run("ucinewgame");
        run(std::string("position ") + fen);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> out = run(go);
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now() - start)
                 .count();
        // The pick's line (the last one before the node count) and the
        // "bestmove" apart.
        EXPECT_GE(out.size(), 3u);
        if (out.size() >= 3) {
          out.pop_back();
          out.erase(out.end() - 2);
        }
        for (std::string& l : out) l = std::regex_replace(l, clockFields, "");
        return out;
      };
      int64_t heldMs, unheldMs;
      const std::vector<std::string> held = searched("go wtime 60000 btime 60000", heldMs);
      EXPECT_EQ(searched("go nodes 100000000", unheldMs), held) << elo << " " << fen;
      // And it was held: as long as its plan says.
      GoLimits limits;
      limits.time = 60000;
      takeMoveOverhead(limits, readSearchOptions(options).time.moveOverhead);
      TimeBudget budget;
      TimeOptions timeOptions = readSearchOptions(options).time;
      timeOptions.ponder = false;  // no "go ponder" has come
      budget.startBudget(limits, 0, timeOptions);
      const StrengthPlan plan = strengthPlan(true, std::stoi(elo), MaxSkillLevel);
      // (Within the two clocks' rounding to whole milliseconds.)
      EXPECT_GE(heldMs + 2, weakenedAnswerTime(plan, limits, budget)) << elo << " " << fen;
    }
}

TEST_F(PlayTest, SearchMovesRestrictTheRoot) {
  std::vector<std::string> out = run("go depth 3 searchmoves a2a3 h2h3");
  std::string best = bestMoveOf(out);
  EXPECT_TRUE(best == "a2a3" || best == "h2h3") << best;
}

TEST_F(PlayTest, SearchesCutShortStillAnswerWithALegalMove) {
  for (const char* skill : {"20", "0"})
    for (const char* go : {"go depth -5", "go nodes -5", "go movetime -1"}) {
      run(std::string("setoption name Skill Level value ") + skill);
      std::vector<std::string> out = run(go);
      EXPECT_NE(moveFromUci(root, bestMoveOf(out)), NoMove) << go << " skill " << skill;
    }
}

TEST_F(PlayTest, NodeLimitedSearchIsRepeatable) {
  auto nodes = [&] {
    // A new game: an empty table and histories (which a game's searches
    // keep), and a fresh position, as making and unmaking moves reorders
    // the piece lists, and with them the move generation order.
    run("ucinewgame");
    run("position startpos");
    std::vector<std::string> out = run("go nodes 20000");
    std::string info = out[out.size() - 2];
    EXPECT_EQ(info.rfind("info nodes ", 0), 0u) << info;
    return info.substr(0, info.find(" nps"));
  };
  std::string first = nodes();
  EXPECT_EQ(nodes(), first);
}

TEST_F(PlayTest, ClearHashEmptiesTheTableOnceAtTheNextSearch) {
  // An entry no search of the start position writes: only clearing removes it.
  const Key marker = 0x123456789ABCDEF0ULL;
  auto markerKept = [&] {
    TranspositionEntry e;
    return engine->searcher().tt.probe(marker, e) && e.value == 4321;
  };
  run("isready");
  engine->searcher().tt.store(marker, 4321, BOUND_EXACT, 100, NoMove, 0, 0);
  run("go depth 1");
  EXPECT_TRUE(markerKept());
  // Cleared at the command, outside any search's time.
  run("setoption name Clear Hash");
  EXPECT_FALSE(markerKept());
  EXPECT_EQ(options["Clear Hash"].textValue(), "false");
  engine->searcher().tt.store(marker, 4321, BOUND_EXACT, 100, NoMove, 0, 0);
  run("go depth 1");
  EXPECT_TRUE(markerKept());
  run("ucinewgame");
  EXPECT_FALSE(markerKept());
}

TEST(SearchOutput, ScoreTexts) {
  struct Case {
    Value v;
    const char* text;
  } cases[] = {{31999, "mate 1"},  {31997, "mate 2"}, {-31998, "mate -1"}, {-31784, "mate -108"},
               {-32000, "mate 0"}, {99, "cp 50"},     {-1, "cp 0"},        {-198, "cp -100"}};
  for (const Case& c : cases) EXPECT_EQ(scoreText(c.v), c.text) << c.v;
}

TEST(SearchOutput, BoundsInInfoLines) {
  initProgramTables();
  Searcher searcher;
  RootMoveInfo rm;
  rm.pv[0] = makeMove(E2, E4);
  rm.pv[1] = NoMove;
  rm.score = 40;
  std::string exact = infoLine(searcher, rm, 7, 10, 50, 0);
  EXPECT_EQ(exact.rfind("info depth 7 seldepth ", 0), 0u) << exact;
  EXPECT_NE(exact.find(" multipv 1 score cp 20 nodes "), std::string::npos) << exact;
  EXPECT_NE(exact.find(" hashfull "), std::string::npos) << exact;
  EXPECT_EQ(exact.substr(exact.size() - 9), " pv e2e4 ");
  EXPECT_NE(infoLine(searcher, rm, 7, 10, 40, 1).find("multipv 2 score cp 20 lowerbound nodes"),
            std::string::npos);
  rm.score = -ValueInfinite;
  EXPECT_NE(infoLine(searcher, rm, 7, 10, 40, 0).find(" upperbound nodes"), std::string::npos);
}

}  // namespace
