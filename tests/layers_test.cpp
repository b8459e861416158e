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

// What each folder of src may include, besides the shell's services (clock,
// input, output), which every layer from the book up uses.
const std::map<std::string, std::set<std::string>> Allowed = {
    {"board", {"board"}},
    {"movegen", {"board", "movegen"}},
    {"nnue", {"board", "nnue"}},
    {"eval", {"board", "nnue", "eval"}},
    {"book", {"board", "movegen", "book"}},
    {"search", {"board", "movegen", "nnue", "eval", "book", "search"}},
    {"shell", {"board", "movegen", "nnue", "eval", "book", "search", "shell"}},
};
const std::set<std::string> WithServices = {"book", "search", "shell"};
const std::string Services = "shell/services.h";

TEST(Layers, NoIncludeReachesUpward) {
  const std::filesystem::path src = std::filesystem::path(KESTRUN_SOURCE_DIR) / "src";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string layer = entry.path().parent_path().filename().string();
    const std::string name = layer + "/" + entry.path().filename().string();
    ASSERT_TRUE(Allowed.count(layer)) << name << " is in no known layer";
    ++files;
    // The services sit below the book and the search, so they include nothing.
    const bool services = entry.path().stem() == "services";
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#include \"", 0) != 0) continue;
      const std::string header = line.substr(10, line.find('"', 10) - 10);
      const std::string folder = header.substr(0, header.find('/'));
      if (services) {
        EXPECT_EQ(header, Services) << name;
      } else if (header != Services || !WithServices.count(layer)) {
        EXPECT_TRUE(Allowed.at(layer).count(folder)) << name << " includes " << header;
      }
    }
  }
  EXPECT_GT(files, 50);
}

}  // namespace
