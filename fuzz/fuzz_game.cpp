// libFuzzer target: whole legal games, hundreds of plies long, sent as one
// "position ... moves" command and searched with one thread (the input
// format is in support/game_check.h).
#include <cstddef>
#include <cstdint>

#include "shell/startup.h"
#include "support/fuzz_engine.h"
#include "support/game_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initProgramTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  failOn(checkGame(data, size, false));
  return 0;
}
