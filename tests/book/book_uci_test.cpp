// The book through the engine itself: "go" answers from the book without
// searching, and a missing book leaves the search to do its work.
#include <sstream>

#include "book_fixtures.h"
#include "shell/engine_process.h"

namespace {

using namespace booktest;

// Standard output split at the newlines, in the order the engine wrote it, next to the error text
// and the exit code. The counting helpers work on whole entries of lines.
struct Reply {
  std::vector<std::string> lines;
  std::string err;
  int exitCode;
};

// Runs one complete session: the script goes in as a whole and the input is closed before anything
// is read. Each call starts its own process, so a second call must set its options again.
Reply converse(const std::string& input) {
  EngineProcess engine;
  engine.send(input);
  engine.closeInput();
  Reply reply;
  std::istringstream out(engine.readAll());
  for (std::string line; std::getline(out, line);) reply.lines.push_back(line);
  reply.exitCode = engine.waitExit();
  reply.err = engine.errorText();
  return reply;
}

int countStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  // rfind with position 0 can only match at the start of the line, which makes it a prefix test.
  // The bool adds 0 or 1.
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

// Gives the first bestmove line whole, or "" when the engine never answered, so a caller can test
// for an answer by comparing with "".
std::string bestmoveLine(const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.rfind("bestmove", 0) == 0) return line;
  return "";
}

TEST(BookThroughEngine, GoPlaysBookMoveWithoutSearching) {
  TempDir dir;
  const std::string book = dir.file("my book.bin");
  std::filesystem::copy_file(dataPath("games.bin"), book);

  // Best Book Move is not set here, so both of the book's start moves have to be accepted.
  Reply reply = converse("setoption name Book File value " + book + "\nposition startpos\ngo\nquit\n");
  EXPECT_EQ(reply.exitCode, 0);
  EXPECT_EQ(reply.err, "");
  std::string best = bestmoveLine(reply.lines);
  EXPECT_TRUE(best == "bestmove e2e4" || best == "bestmove d2d4") << "'" << best << "'";
  // A search prints info lines, as the missing-book test below requires; none at all shows that
  // the move came straight from the book.
  EXPECT_EQ(countStartingWith(reply.lines, "info"), 0);

  // The book stores this castling as e1h1, the king taking its rook, while the engine has to
  // answer with the UCI form e1g1.
  reply = converse("setoption name Book File value " + book +
                   "\nsetoption name Best Book Move value true\n"
                   "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6\n"
                   "go wtime 1000 btime 1000\nquit\n");
  EXPECT_EQ(bestmoveLine(reply.lines), "bestmove e1g1");
  EXPECT_EQ(countStartingWith(reply.lines, "info"), 0);
}

TEST(BookThroughEngine, MissingBookSearchesSilently) {
  TempDir dir;
  Reply reply = converse("setoption name Book File value " + dir.file("no book.bin") +
                         "\nposition startpos\ngo depth 2\nquit\n");
  EXPECT_EQ(reply.exitCode, 0);
  EXPECT_EQ(reply.err, "");
  EXPECT_NE(bestmoveLine(reply.lines), "");
  EXPECT_GT(countStartingWith(reply.lines, "info"), 0);
}

// The book file appears between two searches: the first searches, the
// second plays from the book.
TEST(BookThroughEngine, MissingBookIsLookedForAtEverySearch) {
  TempDir dir;
  const std::string book = dir.file("later book.bin");
  // Both searches must run in one process, so converse, which closes the input after a single
  // script, cannot be used.
  EngineProcess engine;
  engine.send("setoption name Book File value " + book + "\nposition startpos\ngo depth 1\n");
  std::vector<std::string> lines;
  // Reads up to and including the bestmove line. The empty test comes first because back() needs
  // at least one line.
  for (std::string line; lines.empty() || lines.back().rfind("bestmove", 0) != 0;) {
    ASSERT_TRUE(engine.readLine(line)) << "no bestmove from the search";
    lines.push_back(line);
  }
  EXPECT_GT(countStartingWith(lines, "info"), 0);

  writeBook(book, {{0x463B96181691FC9CULL, polyglotMove(B2, B3), 1}});
  // Neither the option nor the position is sent again; the engine still holds both from the first
  // search.
  engine.send("go depth 1\n");
  std::string line;
  // The very next line has to be the answer. An info line from a second search would be read here
  // instead and fail the comparison.
  ASSERT_TRUE(engine.readLine(line));
  EXPECT_EQ(line, "bestmove b2b3");
  engine.send("quit\n");
  EXPECT_EQ(engine.waitExit(), 0);
  EXPECT_EQ(engine.errorText(), "");
}

}  // namespace
