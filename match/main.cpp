// kestrun_match: plays whole games between two UCI engines under a clock or
// a node limit, as a tournament manager does, reports every fault it sees
// and measures the strength difference, optionally until an SPRT decides.
#include <cstdio>
#include <fstream>
#include <vector>

#include "match/match_runner.h"
#include "match/match_settings.h"
#include "match/program_path.h"
#include "shell/startup.h"

namespace {

void print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  initProgramTables();

  MatchSettings settings;
  for (int e : {0, 1}) {
    settings.engines[e].name = "engine" + std::to_string(e + 1);
    settings.engines[e].command = programBeside("kestrun");
  }
  settings.rules.timeControl = *parseTimeControl("1+0.01");
  settings.openingsPath = KESTRUN_MATCH_OPENINGS;
  bool help = false;
  std::string error;
  if (!parseMatchSettings(argc, argv, settings, help, error)) {
    std::fprintf(stderr, "kestrun_match: %s\n%s", error.c_str(), matchUsage().c_str());
    return ExitBadCommandLine;
  }
  if (help) {
    print(matchUsage());
    return 0;
  }
  std::vector<std::string> openings;
  if (!settings.readStarts(openings, error)) {
    std::fprintf(stderr, "kestrun_match: %s\n", error.c_str());
    return ExitBadCommandLine;
  }
  if (!settings.pgnPath.empty() && !std::ofstream(settings.pgnPath, std::ios::app)) {
    std::fprintf(stderr, "kestrun_match: cannot write %s\n", settings.pgnPath.c_str());
    return ExitBadCommandLine;
  }
  return runMatch(settings, openings, print).exitStatus;
}
