// libFuzzer target: "setoption" lines of any text, one a line, checked
// against what their words ask; then the evaluation weights and the time
// budget are read from whatever was stored. No search.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/startup.h"
#include "support/fuzz_engine.h"
#include "support/setoption_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initProgramTables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  failOn(checkSetoptionLines(std::string(reinterpret_cast<const char*>(data), size)));
  return 0;
}
