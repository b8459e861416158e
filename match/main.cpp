// kestrun_match: plays whole games between two UCI engines under a clock or
// a node limit, as a tournament manager does, reports every fault it sees
// and measures the strength difference, optionally until an SPRT decides.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/piece_square.h"
#include "match/match_runner.h"
#include "match/match_settings.h"
#include "match/openings.h"
#include "shell/startup.h"

namespace {

// The engine built beside this program.
std::string defaultEngine() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./kestrun";
  std::string self(path, static_cast<size_t>(n));
  return self.substr(0, self.rfind('/') + 1) + "kestrun";
}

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
    settings.engines[e].command = defaultEngine();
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
  if (!readOpenings(settings.openingsPath, openings, error)) {
    std::fprintf(stderr, "kestrun_match: %s\n", error.c_str());
    return ExitBadCommandLine;
  }
  if (!settings.pgnPath.empty() && !std::ofstream(settings.pgnPath, std::ios::app)) {
    std::fprintf(stderr, "kestrun_match: cannot write %s\n", settings.pgnPath.c_str());
    return ExitBadCommandLine;
  }
  return runMatch(settings, openings, print).exitStatus;
}
