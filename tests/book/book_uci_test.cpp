// The book through the engine itself: "go" answers from the book without
// searching, and a missing book leaves the search to do its work.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "book_fixtures.h"

namespace {

using namespace booktest;

struct EngineRun {
  std::vector<std::string> out;
  std::string err;
  int status;
};

EngineRun runEngine(const TempDir& dir, const std::string& input) {
  {
    std::ofstream in(dir.file("input.txt"));
    in << input;
  }
  std::string command = "timeout 60 '" + std::string(KESTRUN_BINARY) + "' < '" +
                        dir.file("input.txt") + "' > '" + dir.file("out.txt") + "' 2> '" +
                        dir.file("err.txt") + "'";
  EngineRun run;
  run.status = std::system(command.c_str());
  std::ifstream out(dir.file("out.txt"));
  for (std::string line; std::getline(out, line);) run.out.push_back(line);
  std::ifstream err(dir.file("err.txt"));
  std::stringstream text;
  text << err.rdbuf();
  run.err = text.str();
  return run;
}

int countStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

std::string bestmoveLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.rfind("bestmove", 0) == 0) return line;
  return "";
}

// Needs the search driver: enable once "go" searches.
TEST(BookThroughEngine, DISABLED_GoPlaysBookMoveWithoutSearching) {
  TempDir dir;
  const std::string book = dir.file("my book.bin");
  std::filesystem::copy_file(dataPath("games.bin"), book);

  EngineRun run = runEngine(dir, "setoption name Book File value " + book +
                                     "\nposition startpos\ngo\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  std::string best = bestmoveLine(run.out);
  EXPECT_TRUE(best == "bestmove e2e4" || best == "bestmove d2d4") << "'" << best << "'";
  EXPECT_EQ(countStartingWith(run.out, "info"), 0);

  run = runEngine(dir, "setoption name Book File value " + book +
                           "\nsetoption name Best Book Move value true\n"
                           "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6\n"
                           "go wtime 1000 btime 1000\nquit\n");
  EXPECT_EQ(bestmoveLine(run.out), "bestmove e1g1");
  EXPECT_EQ(countStartingWith(run.out, "info"), 0);
}

TEST(BookThroughEngine, DISABLED_MissingBookSearchesSilently) {
  TempDir dir;
  EngineRun run = runEngine(dir, "setoption name Book File value " + dir.file("no book.bin") +
                                     "\nposition startpos\ngo depth 2\nquit\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(bestmoveLine(run.out), "");
  EXPECT_GT(countStartingWith(run.out, "info"), 0);
}

}  // namespace
