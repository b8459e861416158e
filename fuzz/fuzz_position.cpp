// libFuzzer target: "position" commands with long, mostly legal move lists
// and odd tokens among them, checked against the game their words describe
// (the input format is in support/position_check.h); no search.
#include <cstddef>
#include <cstdint>

#include "shell/startup.h"
#include "support/fuzz_engine.h"
#include "support/position_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initProgramTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  failOn(checkPositionCommand(data, size));
  return 0;
}
