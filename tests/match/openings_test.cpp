// The openings list of the match driver and the order games take them in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "match/openings.h"
#include "test_tables.h"

TEST(MatchOpenings, SequentialAndSeededOrders) {
  EXPECT_EQ(openingOrder(4, 0, {}), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(openingOrder(4, 2, {}), (std::vector<int>{2, 3, 0, 1}));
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
    std::ofstream(path) << c.text;
    fens.clear();
    error.clear();
    bool ok = readOpenings(path, fens, error);
    EXPECT_EQ(ok, c.count > 0) << c.text;
    EXPECT_EQ(fens.size(), c.count) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
  std::remove(path.c_str());
  EXPECT_FALSE(readOpenings(path, fens, error));
}
