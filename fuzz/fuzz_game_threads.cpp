// libFuzzer target: whole legal games as fuzz_game plays them, searched by
// two to four threads that split the work.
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
  failOn(checkGame(data, size, true));
  return 0;
}
