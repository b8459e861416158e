/*
 * Plays a match on several worker threads and turns the game records into the printed report, the
 * PGN text and the returned outcome. Workers draw game numbers from one shared atomic counter,
 * play without holding a lock, then pass their records to the shared report one at a time under a
 * mutex. An SPRT decision raises a flag that ends every worker's loop and that the games can see
 * through their rules. The summary and the outcome are built only after all workers have been
 * joined.
 */
#include "match/match_runner.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "match/match_report.h"
#include "match/openings.h"
#include "match/pgn.h"

namespace {

// Adds user and system time; `who` selects the process itself or its children that have ended and
// been waited for.
double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

}  // namespace

MatchOutcome runMatch(const MatchSettings& settings, const std::vector<std::string>& openings,
                      const std::function<void(const std::string&)>& print) {
  int count = static_cast<int>(openings.size());
  // The remainder lets a start beyond the end of the list wrap: index 12 of 10 openings starts at
  // 2. `openings` must not be empty, as its size is the divisor here and in the workers.
  std::vector<int> order = openingOrder(count, settings.firstOpening % count, settings.seed);
  std::string engineTexts[2], engineNames[2];
  for (int e : {0, 1}) {
    engineTexts[e] = settings.engines[e].describe();
    engineNames[e] = settings.engines[e].name;
  }
  std::atomic<bool> stopping{false};
  GameRules rules = settings.rules;
  // The flag is a local of this function; the pointer stays valid because every worker is joined
  // before the function returns.
  rules.abandon = &stopping;
  MatchReport report(engineTexts, rules, settings.games, settings.reportEvery, settings.sprt);
  print("Match: " + std::to_string(settings.games) + " games" + (settings.sprt ? " at most" : "") + ", " +
        rules.limitText() + ", " + std::to_string(settings.concurrency) + " at a time, " +
        settings.startsText() + "\n  " + engineTexts[0] + "\n  " + engineTexts[1] + "\n");
  std::ofstream pgn;
  if (!settings.pgnPath.empty()) pgn.open(settings.pgnPath, std::ios::app);
  std::string timeControlTag = pgnTimeControlTag(rules);

  // The driver's own processor time, apart from the engines' (theirs is
  // counted once they are reaped, when the workers end).
  double driverCpuStart = cpuSeconds(RUSAGE_SELF), enginesCpuStart = cpuSeconds(RUSAGE_CHILDREN);
  auto started = std::chrono::steady_clock::now();
  std::atomic<int> nextGame{0};
  int abandoned = 0;
  std::mutex reportLock;
  auto worker = [&] {
    UciEngine first(settings.engines[0], settings.timeouts);
    UciEngine second(settings.engines[1], settings.timeouts);
    UciEngine* engines[2] = {&first, &second};
    while (!stopping) {
      int g = nextGame++;
      if (g >= settings.games) break;
      GameSetup setup;
      setup.number = g;
      // Games 2k and 2k + 1 share an opening and swap colours. With 3 openings, games 4 and 5 take
      // order[2], and games 6 and 7 wrap to order[0].
      setup.opening = order[static_cast<size_t>((g / 2) % count)];
      setup.fen = openings[static_cast<size_t>(setup.opening)];
      setup.chess960 = settings.chess960();
      setup.whiteEngine = g % 2;
      GameRecord record = playGame(setup, engines, rules);
      // Held to the end of the loop body, so the count of abandoned games, the report, `print` and
      // the PGN stream are used by one worker at a time.
      std::lock_guard<std::mutex> hold(reportLock);
      if (record.abandoned) {
        ++abandoned;
        continue;
      }
      print(report.add(record));
      if (pgn.is_open()) pgn << pgnText(record, engineNames, timeControlTag) << std::flush;
      // Every later game would fail the same way.
      if (record.failure && record.failure->kind == FailureKind::NoChess960) nextGame = settings.games;
      if (report.decision() != SprtDecision::None) stopping = true;
    }
  };
  std::vector<std::thread> workers;
  // No more workers than games, so no engines are started that would have nothing to play.
  for (int i = 0; i < std::min(settings.concurrency, settings.games); ++i) workers.emplace_back(worker);
  for (std::thread& t : workers) t.join();

  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string summary = report.summary(seconds, settings.concurrency);
  if (abandoned)
    summary += std::to_string(abandoned) + " game" + (abandoned > 1 ? "s" : "") +
               " in flight when the SPRT decided: abandoned, not counted\n";
  int moves = 0;
  for (int e : {0, 1}) moves += report.usage(e).moves;
  double driverCpu = cpuSeconds(RUSAGE_SELF) - driverCpuStart;
  double enginesCpu = cpuSeconds(RUSAGE_CHILDREN) - enginesCpuStart;
  // Without a move there is nothing to divide by. As an example, 0.5 s over 10000 moves shows as
  // 50 us.
  if (moves)
    summary += "Processor time a move: driver " + fixed(driverCpu * 1e6 / moves, 0) + " us, engines " +
               fixed(enginesCpu * 1e6 / moves, 0) + " us\n";
  print(summary);

  MatchOutcome outcome;
  outcome.games = report.games();
  for (int e : {0, 1}) outcome.wins[e] = report.wins(e);
  outcome.draws = report.draws();
  outcome.pairs = report.pairs();
  outcome.elo = report.elo();
  outcome.llr = report.llr();
  outcome.decision = report.decision();
  outcome.abandoned = abandoned;
  outcome.failures = report.failures();
  outcome.exitStatus = matchExitStatus(outcome.failures, settings.sprt, outcome.decision);
  return outcome;
}
