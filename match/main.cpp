// kestrun_match: plays whole games between two UCI engines under a clock,
// as a tournament manager does, and reports every fault it sees.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/piece_square.h"
#include "match/game_runner.h"
#include "match/match_report.h"
#include "match/match_settings.h"
#include "match/openings.h"
#include "match/pgn.h"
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
    return 2;
  }
  if (help) {
    print(matchUsage());
    return 0;
  }
  std::vector<std::string> openings;
  if (!readOpenings(settings.openingsPath, openings, error)) {
    std::fprintf(stderr, "kestrun_match: %s\n", error.c_str());
    return 2;
  }
  int count = static_cast<int>(openings.size());
  std::vector<int> order = openingOrder(count, settings.firstOpening % count, settings.seed);

  std::string engineTexts[2], engineNames[2];
  for (int e : {0, 1}) {
    engineTexts[e] = settings.engines[e].describe();
    engineNames[e] = settings.engines[e].name;
  }
  const TimeControl& tc = settings.rules.timeControl;
  MatchReport report(engineTexts, tc, settings.games);
  print("Match: " + std::to_string(settings.games) + " games, " + tc.text() + ", " +
        std::to_string(settings.concurrency) + " at a time, openings " + settings.openingsPath + "\n  " +
        engineTexts[0] + "\n  " + engineTexts[1] + "\n");
  std::ofstream pgn;
  if (!settings.pgnPath.empty()) {
    pgn.open(settings.pgnPath, std::ios::app);
    if (!pgn) {
      std::fprintf(stderr, "kestrun_match: cannot write %s\n", settings.pgnPath.c_str());
      return 2;
    }
  }

  auto started = std::chrono::steady_clock::now();
  std::atomic<int> nextGame{0};
  std::mutex reportLock;
  // Each worker plays its games one after another with its own two engine
  // processes, kept from game to game as managers keep them.
  auto worker = [&] {
    UciEngine first(settings.engines[0], settings.timeouts);
    UciEngine second(settings.engines[1], settings.timeouts);
    UciEngine* engines[2] = {&first, &second};
    for (int g; (g = nextGame++) < settings.games;) {
      GameSetup setup;
      setup.number = g;
      setup.opening = order[static_cast<size_t>((g / 2) % count)];
      setup.fen = openings[static_cast<size_t>(setup.opening)];
      setup.whiteEngine = g % 2;
      GameRecord record = playGame(setup, engines, settings.rules);
      std::lock_guard<std::mutex> hold(reportLock);
      print(report.add(record));
      if (pgn.is_open()) pgn << pgnText(record, engineNames, tc) << std::flush;
    }
  };
  std::vector<std::thread> workers;
  for (int i = 0; i < std::min(settings.concurrency, settings.games); ++i) workers.emplace_back(worker);
  for (std::thread& t : workers) t.join();

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  print(report.summary(seconds, settings.concurrency));
  return report.failures() ? 1 : 0;
}
