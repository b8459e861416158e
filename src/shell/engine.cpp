#include "shell/engine.h"

#include <cstdlib>
#include <fstream>

#include "search/driver.h"
#include "system/clock.h"
#include "system/standard_output.h"

namespace {

// The clock's milliseconds, reduced to a signed 32-bit number, choose how
// far into its sequence the book's picks start (0 to 9999 steps), so that
// every run of the program draws a different sequence.
int bookStepsFromClock() {
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(currentTimeMs()));
  return std::abs(t % 10000);
}

}  // namespace

Engine::Engine(LineInput input, int bookSteps)
    : searcher_(std::make_unique<Searcher>(bookSteps >= 0 ? bookSteps : bookStepsFromClock())),
      input_(std::move(input)) {
  root_.setFromFen(StartFEN, false);
}

Engine::~Engine() {
  if (searcher_->searching()) {
    searcher_->stop();
    searcher_->waitForBestMove();
  }
}

void Engine::loop() {
  inLoop_ = true;
  std::string line;
  bool keepOn = true;
  while (keepOn && input_.readLine(line)) keepOn = execute(line);
  // The end of input ends a search as "quit" does: with its "bestmove".
  if (searcher_->searching()) {
    searcher_->stop();
    searcher_->waitForBestMove();
  }
  inLoop_ = false;
}

bool Engine::duringSearch(const std::string& word, bool& keepOn) {
  keepOn = true;
  if (word == "stop") {
    searcher_->stop();
  } else if (word == "ponderhit") {
    searcher_->ponderhit();
  } else if (word == "isready") {
    send("readyok\n");
  } else if (word == "quit") {
    searcher_->stop();
    searcher_->waitForBestMove();
    keepOn = false;
  } else if (searcher_->waitsForCommand()) {
    // Waiting for the "bestmove" of a search that only "stop" or
    // "ponderhit" ends would stop reading them.
    send("info string " + word + " refused: the search runs until stop or ponderhit\n");
  } else {
    return false;
  }
  return true;
}

void Engine::searchToLimit(const GoLimits& limits, const SearchMoves& searchMoves) {
  startSearching(limits, searchMoves, false);
  searcher_->waitForBestMove();
}

void Engine::startSearching(const GoLimits& limits, const SearchMoves& searchMoves,
                            bool waitsForStop, bool stopAtFirstPoll) {
  const SearchOptions options = readSearchOptions(options_);
  // Set by setoption or isready already, unless the table was written
  // directly (tests, bench).
  applyHash();
  applyThreads(options.threads);
  searchLogName_ = options.searchLogFilename;
  startSearch(*searcher_, *this, root_, limits, searchMoves, options, waitsForStop,
              stopAtFirstPoll);
}

void Engine::applyThreads(int threads) {
  if (searcher_->pool.size == threads) return;
  std::string problem;
  resizeThreads(searcher_->pool, threads, problem);
  if (!problem.empty())
    send("info string Threads " + std::to_string(threads) + ": " + problem +
         "; the search goes on with " + std::to_string(searcher_->pool.size) + "\n");
}

void Engine::applyHash() {
  const SearchOptions options = readSearchOptions(options_);
  searcher_->tt.setSize(options.hash, options.threads);
}

void Engine::log(const std::string& text) {
  std::ofstream out(searchLogName_, std::ios::app);
  out << text;
}

void Engine::captureOutput(bool capture) {
  std::lock_guard<std::mutex> held(outputLock_);
  capturing_ = capture;
  captured_.clear();
}

std::string Engine::takeOutput() {
  std::lock_guard<std::mutex> held(outputLock_);
  std::string text;
  text.swap(captured_);
  return text;
}

void Engine::send(const std::string& text) {
  std::lock_guard<std::mutex> held(outputLock_);
  if (capturing_)
    captured_ += text;
  else
    writeStandardOutput(text);
}
