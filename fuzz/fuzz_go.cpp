// libFuzzer target: "go" lines read into search limits, and the time budget
// planned from them, without a search (the input format is in
// support/go_check.h).
#include <cstddef>
#include <cstdint>

#include "shell/startup.h"
#include "support/fuzz_engine.h"
#include "support/go_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initProgramTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  failOn(checkGo(data, size));
  return 0;
}
