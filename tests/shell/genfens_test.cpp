#include "shell/genfens.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "shell_fixture.h"

namespace {

const std::string Prefix = "info string genfens ";

class GenfensTest : public ShellTest {
 protected:
  // The FENs of a run, failing the test on any other line.
  std::vector<std::string> fensOf(const std::string& command) {
    std::vector<std::string> fens;
    std::istringstream in(run(command));
    for (std::string line; std::getline(in, line);) {
      EXPECT_EQ(line.rfind(Prefix, 0), 0u) << line;
      fens.push_back(line.substr(Prefix.size()));
    }
    return fens;
  }
  // Exactly n distinct positions, each with its six fields, that set up,
  // have a move to play and are not in check.
  void expectPlayable(const std::vector<std::string>& fens, size_t n) {
    ASSERT_EQ(fens.size(), n);
    std::set<std::string> distinct;
    for (const std::string& fen : fens) {
      std::istringstream fields(fen);
      std::vector<std::string> f;
      for (std::string w; fields >> w;) f.push_back(w);
      ASSERT_EQ(f.size(), 6u) << fen;
      Position pos;
      std::string problem;
      ASSERT_TRUE(pos.setFromFen(fen, false, &problem)) << fen << ": " << problem;
      EXPECT_GT(LegalMoves(pos).size(), 0) << fen;
      EXPECT_FALSE(pos.inCheck()) << fen;
      distinct.insert(f[0] + f[1] + f[2] + f[3]);
    }
    EXPECT_EQ(distinct.size(), n);
  }
};

TEST_F(GenfensTest, FromTheStartPositionBySeed) {
  const auto a = fensOf("genfens 40 seed 1 book None");
  expectPlayable(a, 40);
  // Eight or nine plies from the start: move 5, either side to move.
  for (const std::string& fen : a) EXPECT_EQ(fen.substr(fen.rfind(' ')), " 5") << fen;
  EXPECT_EQ(fensOf("genfens 40 seed 1 book None"), a);
  // A framework's extra words change nothing; a missing book is no book.
  EXPECT_EQ(fensOf("genfens 40 seed 1 book None ? 17 extra"), a);
  EXPECT_EQ(fensOf("genfens 40 seed 1"), a);
  for (const char* seed : {"2", "18446744073709551615"}) {
    const auto b = fensOf(std::string("genfens 40 seed ") + seed + " book None");
    expectPlayable(b, 40);
    EXPECT_NE(b, a) << seed;
  }
  EXPECT_EQ(run("genfens 0 seed 1 book None"), "");
}

TEST_F(GenfensTest, FromABookLine) {
  char name[] = "/tmp/kestrun_genfens_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // An EPD line with operations, a FEN with clocks, and lines that are
    // no position or one without a move, which are passed over.
    std::ofstream book(name);
    book << "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - bm e5; id \"e4\";\r\n\n"
         << "not a fen\n"
         << "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\n"
         << "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 12 30\n";
  }
  const std::string command = std::string("genfens 30 seed 5 book ") + name;
  const auto fens = fensOf(command);
  expectPlayable(fens, 30);
  EXPECT_EQ(fensOf(command), fens);
  // Two or three plies from one of the two good lines, the clocks counted
  // on from the line's own: move 2 or 3 after the first, 31 after the
  // second, whose halfmove clock goes on from 12 unless a pawn moved or a
  // piece was taken.
  std::set<std::string> moveNumbers;
  bool clockCarried = false;
  for (const std::string& fen : fens) {
    std::istringstream fields(fen);
    std::string skip, halfmove, number;
    fields >> skip >> skip >> skip >> skip >> halfmove >> number;
    EXPECT_TRUE(number == "2" || number == "3" || number == "31") << fen;
    moveNumbers.insert(number == "31" ? number : "2 or 3");
    clockCarried |= number == "31" && std::stoi(halfmove) > 12;
  }
  EXPECT_EQ(moveNumbers.size(), 2u);
  EXPECT_TRUE(clockCarried);

  {
    // Two kings in their corners give a few hundred positions, no more.
    std::ofstream book(name);
    book << "7k/8/8/8/8/8/8/K7 w - - 0 1\n";
  }
  std::istringstream lines(run("genfens 5000 seed 1 book " + std::string(name)));
  std::vector<std::string> reply;
  for (std::string line; std::getline(lines, line);) reply.push_back(line);
  ASSERT_GT(reply.size(), 10u);
  const size_t found = reply.size() - 1;
  EXPECT_EQ(reply.back(), "info string genfens: found only " + std::to_string(found) +
                              " of 5000 positions: the book gives too few new ones");
  reply.pop_back();
  std::vector<std::string> few;
  for (const std::string& line : reply) few.push_back(line.substr(Prefix.size()));
  expectPlayable(few, found);

  {
    std::ofstream book(name);
    book << "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\nnothing\n";
  }
  EXPECT_EQ(run(command), "info string genfens: the book " + std::string(name) +
                              " holds no playable position; usage: genfens N seed S book "
                              "<None|path>\n");
  std::remove(name);
}

TEST_F(GenfensTest, BadArgumentsAreAnsweredOnOneLine) {
  const std::string Usage = "; usage: genfens N seed S book <None|path>\n";
  const std::string Count =
      "info string genfens: the number of positions must be a whole number up to 2147483647";
  const std::string Seed = "info string genfens: the seed must be a whole number below 2^64";
  struct Case {
    const char* command;
    std::string reply;
  } cases[] = {
      {"genfens", Count + Usage},
      {"genfens x seed 1", Count + Usage},
      {"genfens -3 seed 1", Count + Usage},
      {"genfens 2147483648 seed 1", Count + Usage},
      {"genfens 3 seed", "info string genfens: \"seed\" needs a value" + Usage},
      {"genfens 3 seed 1 book", "info string genfens: \"book\" needs a value" + Usage},
      {"genfens 3 seed 1x", Seed + Usage},
      {"genfens 3 seed 18446744073709551616", Seed + Usage},
      {"genfens 3 seed 1 book /nonexistent/book.epd",
       "info string genfens: cannot open the book /nonexistent/book.epd" + Usage},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
}

// The judging search is the command's own: the game and the options of
// the engine that ran it stay as they were.
TEST_F(GenfensTest, LeavesTheEngineAsItWas) {
  run("setoption name Hash value 16");
  run("setoption name Threads value 3");
  run("position startpos moves e2e4 c7c5");
  const std::string fen = root.toFen();
  ASSERT_EQ(fensOf("genfens 5 seed 3 book None").size(), 5u);
  EXPECT_EQ(root.toFen(), fen);
  EXPECT_EQ(options["Hash"].currentValue, "16");
  EXPECT_EQ(options["Threads"].currentValue, "3");
  EXPECT_EQ(options["OwnBook"].currentValue, "true");
}

}  // namespace
