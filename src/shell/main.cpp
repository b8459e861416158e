#include <cstdio>
#include <iostream>
#include <string>

#include "shell/bench.h"
#include "shell/engine.h"
#include "shell/identity.h"
#include "shell/startup.h"
#include "system/standard_output.h"

namespace {

// Named "kestrun" whatever the file is called: testing frameworks copy the
// binary under names of their own.
std::string usage() {
  const std::string name = "kestrun";
  const std::string indent(name.size() + 8, ' ');
  return "Usage: " + name + "\n" + indent +
         "the UCI protocol on standard input, until \"quit\" or its end\n"
         "       " + name + " \"command\" ...\n" + indent +
         "runs each argument as a line of UCI input, in order, then ends; \"quit\"\n" + indent +
         "ends at once. Standard input is not read: a search must have a limit\n" + indent +
         "(depth, nodes, movetime or a clock), as nothing can stop it\n"
         "       " + name +
         " bench [hash MB = 128] [threads = 1] [limit = 12] "
         "[fen file = default] [limit in depth, time (s), nodes or perft = depth]\n" + indent +
         "[use NNUE = true]\n" +
         indent + "searches or perft-counts the positions; the report, on standard\n" +
         indent + "error, ends with the line \"N nodes M nps\"\n"
         "       " + name + " --version\n" + indent + "the name and version line\n"
         "       " + name + " --help | -h\n" + indent + "this text\n";
}

// The arguments as lines of input, as if "quit" followed the last.
void runCommands(int argc, char* argv[]) {
  Engine engine(LineInput("", true));  // an input that never ends a search
  for (int i = 1; i < argc; ++i)
    if (!engine.execute(argv[i])) break;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Every line must reach the interface as soon as it is written. Standard
  // input needs nothing here: only the engine's input reads it, with read(2).
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::cout.setf(std::ios::unitbuf);

  initProgramTables();

  const std::string first = argc > 1 ? argv[1] : "";
  const bool help = first == "--help" || first == "-h";
  const bool version = first == "--version";
  // No command starts with '-': such an argument is a mistyped option, and
  // running the rest as commands would hide it.
  if (!help && !version && first != "bench")
    for (int i = 1; i < argc; ++i)
      if (argv[i][0] == '-') {
        std::fputs(usage().c_str(), stderr);
        return 2;
      }
  const std::string nameLine = engineInfo() + " by " + EngineAuthor + "\n";
  if (argc == 1) {
    writeStandardOutput(nameLine);
    Engine engine;
    engine.loop();
  } else if (version) {
    writeStandardOutput(nameLine);
  } else if (help || (first == "bench" && argc > 8)) {
    writeStandardOutput(usage());
  } else if (first == "bench") {
    benchmark(argc, argv);
  } else {
    runCommands(argc, argv);
  }
  return 0;
}
