// The openings list of the match driver and the order games take them in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "match/openings.h"
#include "test_tables.h"

TEST(MatchOpenings, SequentialAndSeededOrders) {
  EXPECT_EQ(openingOrder(4, 0, {}), (std::vector<int>{0, 1, 2, 3}));
  // The start index rotates the list rather than cutting it: from 2 the order runs 2, 3 and wraps
  // to 0, 1.
  EXPECT_EQ(openingOrder(4, 2, {}), (std::vector<int>{2, 3, 0, 1}));
  // A seed asks for a shuffle, an empty optional for file order. The same seed has to repeat its
  // order, or a match could not be played again with the same openings.
  std::vector<int> shuffled = openingOrder(50, 0, 7);
  EXPECT_EQ(shuffled, openingOrder(50, 0, 7));
  EXPECT_NE(shuffled, openingOrder(50, 0, 8));
  EXPECT_NE(shuffled, openingOrder(50, 0, {}));
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, openingOrder(50, 0, {}));  // every opening once
}

TEST(MatchOpenings, FileIsCheckedLineByLine) {
  initProgramTables();
  std::vector<std::string> fens;
  std::string error;
  ASSERT_TRUE(readOpenings(KESTRUN_MATCH_OPENINGS, fens, error)) << error;
  EXPECT_EQ(fens.size(), 500u);

  // The error is looked for as a part of the message, so the path before ":2:" need not be spelled
  // out. An empty text is found in any string, which lets accepted files pass that check.
  struct Case {
    const char* text;
    size_t count;  // 0: the file is refused
    const char* error;
  } cases[] = {
      {"# comment\n\n4k3/8/8/8/8/8/8/R3K3 w - - 0 1\r\n", 1, ""},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1\nnot a fen\n", 0, ":2: not a playable position"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\n", 0, ":1: not a playable position"},  // stalemate
      {"# nothing\n", 0, "no positions"},
  };
  const std::string path = testing::TempDir() + "match_openings.fen";
  for (const Case& c : cases) {
    // The temporary stream truncates the file and closes it at the end of the statement, so the
    // text is on disk before readOpenings opens it.
    std::ofstream(path) << c.text;
    // Cleared so that positions or a message left from the case before cannot be taken for this
    // one's.
    fens.clear();
    error.clear();
    bool ok = readOpenings(path, fens, error);
    EXPECT_EQ(ok, c.count > 0) << c.text;
    EXPECT_EQ(fens.size(), c.count) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
  std::remove(path.c_str());
  // The file has just been removed, so this is the case of a path that cannot be opened.
  EXPECT_FALSE(readOpenings(path, fens, error));
}

TEST(MatchOpenings, EpdLinesGiveTheirPositionAndCounters) {
  struct Case {
    const char* line;
    const char* fen;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - bm Ra8+; id \"x\";", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"},
      {"4k3/8/8/8/8/8/8/R3K3 w Q -", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"},
      {"4k3/8/8/8/8/8/8/R3K3 b Q - hmvc 12; fmvn 40;", "4k3/8/8/8/8/8/8/R3K3 b Q - 12 40"},
      {"4k3/8/8/8/8/8/8/R3K3  w  Q  -  ;D1 16 ;D2 71", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"},
  };
  // Missing counters become 0 1, while hmvc 12 and fmvn 40 are carried into the FEN; runs of
  // spaces shrink to one.
  for (const Case& c : cases) EXPECT_EQ(openingFen(c.line), c.fen) << c.line;

  // A perft suite as an openings file, less its positions without a move
  // (";D1 0"), once as its FEN lines and once cut to EPD's four fields.
  initProgramTables();
  std::ifstream suite(KESTRUN_TEST_DATA "/random1000.epd");
  std::string fenFile, epdFile;
  size_t playable = 0;
  for (std::string line; std::getline(suite, line);) {
    // One position without a legal move would make readOpenings refuse the whole file, as the
    // stalemate above shows.
    if (line.find(";D1 0 ") != std::string::npos) continue;
    ++playable;
    fenFile += line + "\n";
    size_t fourth = 0;
    // Each search starts one past the space found before, so after four rounds the index is at the
    // space behind the en passant field. Cutting there turns "w KQkq - 0 1 ;D1 20" into "w KQkq -
    // ;D1 20".
    for (int i = 0; i < 4; ++i) fourth = line.find(' ', fourth + 1);
    epdFile += line.substr(0, fourth) + line.substr(line.find(" ;D1")) + "\n";
  }
  // A suite that failed to open would leave the count at 0, and this stops the test there.
  ASSERT_GT(playable, 900u);
  const std::string path = testing::TempDir() + "match_openings.epd";
  for (const std::string& text : {fenFile, epdFile}) {
    std::ofstream(path) << text;
    std::vector<std::string> fens;
    std::string error;
    ASSERT_TRUE(readOpenings(path, fens, error)) << error;
    EXPECT_EQ(fens.size(), playable);
    // The second text has lost its counters, so there the 0 1 must have been filled in.
    EXPECT_EQ(fens[0], "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  }
  std::remove(path.c_str());
}
