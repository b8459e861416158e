// The include graph of the sources runs downwards only: a layer includes
// its own headers and those of the layers below it, never one above. The
// libraries' link dependencies catch calls upwards; this also catches
// headers used for their inline code or their constants alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

// What each folder of src may include.
const std::map<std::string, std::set<std::string>> Allowed = {
    {"system", {"system"}},
    {"board", {"board"}},
    {"movegen", {"board", "movegen"}},
    {"nnue", {"board", "nnue"}},
    {"eval", {"board", "nnue", "eval"}},
    {"book", {"board", "movegen", "book"}},
    {"search", {"system", "board", "movegen", "nnue", "eval", "book", "search"}},
    {"shell", {"system", "board", "movegen", "nnue", "eval", "book", "search", "shell"}},
};

TEST(Layers, NoIncludeReachesUpward) {
  const std::filesystem::path src = std::filesystem::path(KESTRUN_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string layer = entry.path().parent_path().filename().string();
    const std::string name = layer + "/" + entry.path().filename().string();
    ASSERT_TRUE(Allowed.count(layer)) << name << " is in no known layer";
    ++files;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const std::string header = line.substr(10, line.find('"', 10) - 10);
      const std::string folder = header.substr(0, header.find('/'));
      EXPECT_TRUE(Allowed.at(layer).count(folder)) << name << " includes " << header;
    }
  }
  EXPECT_GT(files, 50);
}

}  // namespace
