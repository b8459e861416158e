// kestrun_datagen: training data for the learned evaluation, from the
// engine's own self-play games or from PGN files.
#include <cstdio>

#include "datagen/datagen_settings.h"
#include "datagen/pgn_convert.h"
#include "match/openings.h"
#include "match/program_path.h"
#include "shell/startup.h"

namespace {

// Flushed each time, so that progress lines show at once when stdout is a pipe or a file.
void print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
  initProgramTables();

  DatagenSettings settings;
  GeneratorSettings& g = settings.generator;
  g.engine.name = "engine";
  g.engine.command = programBeside("kestrun");
  // Defaults go in before the parse, which replaces only what the arguments name.
  g.engine.options = {{"Threads", "1"}, {"Hash", "16"}};
  settings.openingsPath = KESTRUN_DATAGEN_OPENINGS;
  bool help = false;
  std::string error;
  if (!parseDatagenSettings(argc, argv, settings, help, error)) {
    std::fprintf(stderr, "kestrun_datagen: %s\n%s", error.c_str(), datagenUsage().c_str());
    return 2;
  }
  if (help) {
    print(datagenUsage());
    return 0;
  }

  // Conversion needs neither engine nor openings, so it returns before either is used; self-play
  // options given with it have no effect.
  if (!settings.pgnPaths.empty()) {
    PgnConversionSummary summary = convertPgnFiles(settings.pgnPaths, g.outPath, print);
    print(summary.text());
    return summary.error ? 1 : 0;
  }
  // An empty path, as from --openings none, skips this and leaves the list empty, so games that
  // are not Chess960 begin at the start position.
  if (!settings.openingsPath.empty() && !readOpenings(settings.openingsPath, g.starts.openings, error)) {
    std::fprintf(stderr, "kestrun_datagen: %s\n", error.c_str());
    return 2;
  }
  print("kestrun_datagen: " + std::to_string(g.games) + " games of " + g.engine.describe() + " at " +
        (g.rules.softNodes > 0 ? std::to_string(g.rules.softNodes) + " soft and " : "") +
        std::to_string(g.rules.nodes) + " nodes a move, " + std::to_string(g.concurrency) +
        " at a time, seed " + std::to_string(g.seed) + ", to " + g.outPath + "\n");
  if (g.starts.chess960Share + g.starts.doubleChess960Share > 0) {
    char shares[96];
    std::snprintf(shares, sizeof shares, "kestrun_datagen: %g of the games from Chess960 starts, %g double\n",
                  g.starts.chess960Share, g.starts.doubleChess960Share);
    print(shares);
  }
  GeneratorSummary summary = generate(g, print);
  print(summary.text());
  // A game thrown away for a hang or an illegal move still leaves status 0; repeated failed
  // starts, a refusal of Chess960 or a failed write give 1.
  return summary.writeError || summary.startError ? 1 : 0;
}
