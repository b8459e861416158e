#include "book/book.h"
#include "book/polyglot_key.h"
#include "book_fixtures.h"

namespace {

using namespace booktest;

class BookProbe : public testing::Test {
 protected:
  void SetUp() override { initProgramTables(); }
  std::string probe(const Position& pos) {
    std::string problem;
    Move m = probeOpeningBook(book, pos, options, problem);
    EXPECT_EQ(problem, "");
    return m == NoMove ? "" : moveToUci(m, false);
  }

  OpeningBook book;
  BookOptions options;
  TempDir dir;
  PlayedPosition start{""};
};

TEST_F(BookProbe, OwnBookOffGivesNoMove) {
  options.bookFile = dataPath("games.bin");
  options.bestBookMove = true;
  EXPECT_EQ(probe(start.pos), "e2e4");
  options.ownBook = false;
  EXPECT_EQ(probe(start.pos), "");
  options.ownBook = true;
  EXPECT_EQ(probe(start.pos), "e2e4");
}

TEST_F(BookProbe, BookFileWithSpacesAndSwitchingFiles) {
  std::filesystem::create_directories(dir.file("my books"));
  const std::string spaced = dir.file("my books/my book.bin");
  std::filesystem::copy_file(dataPath("games.bin"), spaced);
  writeBook(dir.file("other.bin"), {{0x463B96181691FC9CULL, polyglotMove(G1, F3), 1}});

  options.bookFile = spaced;
  for (int i = 0; i < 20; ++i) {
    std::string m = probe(start.pos);
    EXPECT_TRUE(m == "e2e4" || m == "d2d4") << m;
  }
  options.bestBookMove = true;
  EXPECT_EQ(probe(start.pos), "e2e4");

  options.bookFile = dir.file("other.bin");
  EXPECT_EQ(probe(start.pos), "g1f3");
  options.bookFile = spaced;
  EXPECT_EQ(probe(start.pos), "e2e4");
}

// A missing book gives no move and no message, and is looked for again at
// every probe, so a book that appears later is used.
TEST_F(BookProbe, MissingFileIsRetried) {
  const std::string later = dir.file("later book.bin");
  options.bookFile = later;
  options.bestBookMove = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(probe(start.pos), "");
  EXPECT_EQ(probe(start.pos), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  writeBook(later, {{0x463B96181691FC9CULL, polyglotMove(C2, C4), 1}});
  EXPECT_EQ(probe(start.pos), "c2c4");

  // A book that goes missing after a good one: nothing is kept from the old file.
  options.bookFile = dir.file("gone.bin");
  EXPECT_EQ(probe(start.pos), "");
}

}  // namespace
