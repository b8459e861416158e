/*
 * Runs the self-play games on a pool of threads, each with an engine process of its own. A thread
 * takes the next game number from a shared counter, draws the start, plays the game, then writes
 * its records and adds to the summary under one mutex. Meanwhile the calling thread prints
 * progress until the last thread has signed off. Setting the counter to the number of games is how
 * one thread keeps the others from taking more.
 */
#include "datagen/generator.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "datagen/training_record.h"

namespace {

// A slot stops after this many engine starts in a row that failed: the
// command is wrong, not the engine unlucky.
constexpr int MaxFailedStarts = 3;

// 300 in 8 seconds gives 37.5; zero seconds gives 0.0 instead of a division by zero.
std::string rateText(double count, double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds > 0 ? count / seconds : 0.0);
  return text;
}

}  // namespace

std::string GeneratorSummary::text() const {
  std::string s = "games " + std::to_string(games) + " (white wins " + std::to_string(results[WhiteWon]) +
                  ", draws " + std::to_string(results[Drawn]) + ", black wins " +
                  std::to_string(results[BlackWon]) + "), failed " + std::to_string(failures) + "\n";
  s += "ends:";
  for (int e = 1; e < GameEndCount; ++e)
    if (ends[e]) s += std::string(" ") + gameEndText(static_cast<GameEnd>(e)) + " " + std::to_string(ends[e]) + ",";
  if (s.back() == ',') s.pop_back();
  s += "\npositions " + std::to_string(positions) + " from " + std::to_string(plies) + " plies in " +
       rateText(seconds, 1) + " s: " + rateText(static_cast<double>(positions), seconds) + " positions/s, " +
       rateText(games, seconds) + " games/s\n";
  return s;
}

GeneratorSummary generate(const GeneratorSettings& settings, const std::function<void(const std::string&)>& print) {
  GeneratorSummary summary;
  RecordWriter writer;
  if (!writer.open(settings.outPath)) {
    print("cannot write " + settings.outPath + "\n");
    summary.writeError = true;
    return summary;
  }
  std::mutex mutex;  // the summary, the writer and `print`
  std::condition_variable finished;
  std::atomic<int> nextGame{0};
  // Has to match the number of threads started below: each takes off one as it leaves, and the
  // wait ends at 0.
  int running = std::max(1, settings.concurrency);
  auto startTime = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
  };

  auto slot = [&] {
    EngineTimeouts timeouts;
    timeouts.readyMs = 5000;  // a loaded machine is slow to answer, not hung
    UciEngine engine(settings.engine, timeouts);
    for (int failedStarts = 0;;) {
      // A number is used up even when its game fails, so failed games are not replayed and fewer
      // than asked for may be written.
      int number = nextGame++;
      if (number >= settings.games) break;
      if (!engine.running()) {
        if (auto f = engine.start()) {
          std::lock_guard<std::mutex> lock(mutex);
          ++summary.failures;
          print("game " + std::to_string(number + 1) + " not played: " + f->report());
          if (++failedStarts < MaxFailedStarts) continue;
          summary.startError = true;
          break;
        }
      }
      failedStarts = 0;
      // Depends on the rules, the seed and the number alone, so a game's start is the same
      // whichever thread plays it; only the order of the records in the file follows the finishing
      // times.
      GameStart start = drawStart(settings.starts, settings.seed, static_cast<uint64_t>(number));
      SelfPlayGame game = playSelfPlayGame(engine, start, settings.rules);
      // Held to the end of this pass, so the records of two games never mix. A break releases it
      // before the lock after the loop, which the same thread could not take twice.
      std::lock_guard<std::mutex> lock(mutex);
      if (game.failure) {
        ++summary.failures;
        print("game " + std::to_string(number + 1) + " thrown away: " + game.failure->report());
        if (game.failure->kind != FailureKind::NoChess960) continue;
        // Every later Chess960 game would fail the same way.
        summary.startError = true;
        nextGame = settings.games;
        break;
      }
      if (!writer.write(game.records)) {
        // Other threads may still finish a game and fail to write it too; the message is printed
        // only once.
        if (!summary.writeError) print("cannot write " + settings.outPath + "\n");
        summary.writeError = true;
        nextGame = settings.games;
        break;
      }
      ++summary.games;
      ++summary.results[game.result];
      ++summary.ends[static_cast<int>(game.end)];
      summary.positions += static_cast<int64_t>(game.records.size());
      summary.plies += game.plies;
    }
    engine.stop(false);
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) finished.notify_all();
  };

  std::vector<std::thread> threads;
  for (int i = 0; i < std::max(1, settings.concurrency); ++i) threads.emplace_back(slot);
  {
    std::unique_lock<std::mutex> lock(mutex);
    // The wait gives up the mutex while asleep and holds it for the check and the print; false
    // means the interval passed with threads still running.
    while (!finished.wait_for(lock, std::chrono::seconds(std::max(1, settings.progressSeconds)),
                              [&] { return running == 0; })) {
      double s = elapsed();
      print("games " + std::to_string(summary.games) + "/" + std::to_string(settings.games) + ", failed " +
            std::to_string(summary.failures) + ", positions " + std::to_string(summary.positions) + ", " +
            rateText(static_cast<double>(summary.positions), s) + " positions/s, " +
            rateText(summary.games, s) + " games/s\n");
    }
  }
  for (std::thread& t : threads) t.join();
  summary.seconds = elapsed();
  return summary;
}
