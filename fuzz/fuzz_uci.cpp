// libFuzzer target: the input is a UCI conversation, one command a line,
// played against one root position. Commands that would end the run or
// could search without end are left out.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "shell/options.h"
#include "shell/services.h"
#include "shell/uci.h"

namespace {

// A perft deeper than 3 plies takes too long for a fuzz run.
bool worthRunning(const std::string& line) {
  std::istringstream tokens(line);
  std::string word;
  tokens >> word;
  if (word == "quit" || word == "go") return false;
  if (word == "perft") {
    int plies;
    if (tokens >> plies && plies > 3) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    initBitboards();
    initZobrist();
    initPieceSquare();
    captureOutputForTesting(true);
    return true;
  }();
  (void)ready;

  Options.reset(4);
  setInputForTesting("");
  Position root;
  root.setFromFen(StartFEN, false);

  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (worthRunning(line)) executeCommand(root, line);
    takeCapturedOutput();
    start = end + 1;
  }
  return 0;
}
