// libFuzzer target: any text set up as a FEN, in standard and in Chess960
// mode; no search. What an accepted or rejected FEN must give is in
// support/fen_check.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/fen_check.h"
#include "shell/startup.h"
#include "support/fuzz_engine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initProgramTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  failOn(checkFen(text, false));
  failOn(checkFen(text, true));
  return 0;
}
