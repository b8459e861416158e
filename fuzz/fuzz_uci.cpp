// libFuzzer target: the input is a UCI conversation, one command a line,
// played against one root position, followed by a few searches of the
// position it leaves. "quit" is left out. A "go" of the input keeps its
// tokens but gets a node limit in front, so every search ends soon (a later
// "nodes" token of the input can still replace it).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "support/fuzz_engine.h"

namespace {

// A perft deeper than 3 plies, or many genfens positions, take too long for
// a fuzz run.
bool worthRunning(const std::string& line) {
  std::istringstream tokens(line);
  std::string word;
  tokens >> word;
  if (word == "quit") return false;
  if (word == "perft") {
    int plies;
    if (tokens >> plies && plies > 3) return false;
  }
  // Every position of genfens costs a search; a book is a file, perhaps one
  // that never ends (/dev/zero), and the unit tests read books.
  if (word == "genfens") {
    long long count;
    if (tokens >> count && count > 20) return false;
    for (std::string token; tokens >> token;)
      if (token == "book" && tokens >> token && token != "None") return false;
  }
  return true;
}

// Searches of whatever position the conversation left, well-formed and not.
const char* const FinalSearches[] = {
    "go depth 3",
    "go nodes 2000",
    "go wtime abc btime 1000",
    "go depth -5",
    "go nodes 99999999999999999999",
    "go nodes 3000 movetime -1",
    "go wtime -100 btime -100 movestogo -3",
    "go wtime 2147483647 btime 2147483647 winc 2147483647 binc 2147483647 movestogo 1 depth 2",
    "go depth 2 searchmoves e2e4 a7a8q 0000",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An engine of its own for every input; its input is empty, so that a
  // search that waits for "stop" sees the end of input instead.
  std::unique_ptr<Engine> engine = makeFuzzEngine();
  engine->options().reset(4);

  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (worthRunning(line)) {
      if (line == "go" || line.rfind("go ", 0) == 0) {
        tameSearchOptions(*engine, 1);
        line.insert(2, " nodes 2000");
      }
      // "isready" sizes the transposition table and touches all of it.
      std::istringstream first(line);
      std::string word;
      if (first >> word && word == "isready") tameSearchOptions(*engine, 1);
      engine->execute(line);
    }
    engine->takeOutput();
    start = end + 1;
  }
  tameSearchOptions(*engine, 1);
  for (const char* go : FinalSearches) {
    engine->execute(go);
    engine->takeOutput();
  }
  return 0;
}
