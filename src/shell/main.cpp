#include <cstdio>
#include <iostream>
#include <string>

#include "search/threads.h"
#include "shell/bench.h"
#include "shell/services.h"
#include "shell/startup.h"
#include "shell/uci.h"

int main(int argc, char* argv[]) {
  // Every line must reach the interface as soon as it is written. Standard
  // input needs nothing here: only the input layer reads it, with read(2).
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);

  initProgramTables();
  initThreads();

  if (argc > 1) {
    if (std::string(argv[1]) == "bench" && argc <= 7)
      benchmark(argc, argv);
    else
      sendOutput(
          "Usage: pelagor bench [hash size = 128] [threads = 1] [limit = 12] "
          "[fen positions file = default] [limited by depth, time, nodes or perft = depth]\n");
  } else {
    sendOutput(engineInfo() + " by " + EngineAuthor + "\n");
    uciLoop();
  }

  shutdownThreads();
  return 0;
}
