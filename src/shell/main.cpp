#include <cstdio>
#include <iostream>
#include <string>

#include "shell/bench.h"
#include "shell/engine.h"
#include "shell/identity.h"
#include "shell/startup.h"
#include "system/standard_output.h"

namespace {

// The program as it was called, without its directory.
std::string programName(const char* argv0) {
  const std::string path = argv0 && *argv0 ? argv0 : "kestrun";
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Every line must reach the interface as soon as it is written. Standard
  // input needs nothing here: only the engine's input reads it, with read(2).
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);

  initProgramTables();

  if (argc > 1) {
    if (std::string(argv[1]) == "bench" && argc <= 7)
      benchmark(argc, argv);
    else
      // Both forms: no arguments is the UCI engine, "bench" the benchmark.
      writeStandardOutput(
          "Usage: " + programName(argv[0]) + "  (UCI on standard input and output)\n   or: " +
          programName(argv[0]) +
          " bench [hash MB = 128] [threads = 1] [limit = 12] "
          "[fen file = default] [limit in depth, time (s), nodes or perft = depth]\n");
  } else {
    writeStandardOutput(engineInfo() + " by " + EngineAuthor + "\n");
    Engine engine;
    engine.loop();
  }
  return 0;
}
