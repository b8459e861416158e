// The score of a search as its info lines give it: the last exact score of
// the first principal variation wins.
#include <gtest/gtest.h>

#include "match/uci_engine.h"

TEST(SearchReport, TheLastExactScoreOfTheFirstLineIsKept) {
  struct Case {
    const char* mode;
    bool hasScore, mate;
    int value, depth;
    int64_t nodes;
  } cases[] = {
      {"exact", true, false, -7, 2, 150},
      {"bound", true, false, 40, 3, 300},
      {"onlybound", true, false, -25, 4, 900},
      {"multipv", true, false, 30, 5, 1000},
      {"mate", true, true, -3, 6, 5000},
      {"none", false, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EngineConfig config;
    config.name = c.mode;
    config.command = std::string("/bin/sh " KESTRUN_TEST_DATA "/match/info_engine.sh ") + c.mode;
    UciEngine engine(config, EngineTimeouts());
    ASSERT_FALSE(engine.start()) << c.mode;
    // Twice: the second search must not keep anything of the first.
    for (int search = 0; search < 2; ++search) {
      std::string move;
      int64_t elapsedMs = 0;
      ASSERT_FALSE(engine.go("go nodes 100", 5000, move, elapsedMs)) << c.mode;
      EXPECT_EQ(move, "e2e4");
      const SearchReport& r = engine.lastSearch();
      EXPECT_EQ(r.hasScore, c.hasScore) << c.mode;
      EXPECT_EQ(r.mate, c.mate) << c.mode;
      EXPECT_EQ(r.value, c.value) << c.mode;
      EXPECT_EQ(r.depth, c.depth) << c.mode;
      EXPECT_EQ(r.nodes, c.nodes) << c.mode;
    }
  }
}
