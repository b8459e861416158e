/*
 * Runs commands one at a time and keeps reading input while a search runs. A normal search passes
 * the engine itself as the listener, so poll and waitForStop read the same input as the command
 * loop, and handleDuringSearch either acts on a line or queues it. The loop empties that queue
 * before it reads anything new, which keeps deferred commands in their order of arrival.
 * quitRequested_ carries a quit out of the search into the result that ends the loop.
 */
#include "shell/engine.h"

#include <cstdlib>

#include "search/driver.h"
#include "system/clock.h"
#include "system/standard_output.h"

namespace {

// The clock's milliseconds, reduced to a signed 32-bit number, choose how
// far into its sequence the book's picks start (0 to 9999 steps), so that
// every run of the program draws a different sequence.
int bookStepsFromClock() {
  const int32_t t = static_cast<int32_t>(static_cast<uint32_t>(currentTimeMs()));
  // The remainder comes first, so abs sees at most 9999 in size and never INT_MIN; -12345 gives
  // 2345.
  return std::abs(t % 10000);
}

}  // namespace

Engine::Engine(LineInput input, int bookSteps)
    : searcher_(std::make_unique<Searcher>(bookSteps >= 0 ? bookSteps : bookStepsFromClock())),
      input_(std::move(input)) {
  root_.setFromFen(StartFEN, false);
}

void Engine::loop() {
  std::string line;
  while (nextLine(line))
    if (!execute(line)) break;
}

bool Engine::nextLine(std::string& line) {
  if (!keptLines_.empty()) {
    line = std::move(keptLines_.front());
    keptLines_.pop_front();
    return true;
  }
  return input_.readLine(line);
}

bool Engine::search(const GoLimits& limits, const SearchMoves& searchMoves) {
  // A flag left from an earlier search would make this one report a quit.
  quitRequested_ = false;
  search(limits, searchMoves, *this);
  return !quitRequested_;
}

void Engine::searchToLimit(const GoLimits& limits, const SearchMoves& searchMoves) {
  struct OutputOnly : SearchListener {
    explicit OutputOnly(Engine& e) : engine(e) {}
    void send(const std::string& lines) override { engine.send(lines); }
    void poll() override {}
    void waitForStop() override {}
    Engine& engine;
  } listener(*this);
  search(limits, searchMoves, listener);
}

void Engine::search(const GoLimits& limits, const SearchMoves& searchMoves,
                    SearchListener& listener) {
  SearchOptions options = readSearchOptions(options_);
  startSearch(*searcher_, listener, root_, limits, searchMoves, options);
  if (!options.clearHash) options_["Clear Hash"].setValue("false");
}

void Engine::handleDuringSearch(const std::string& line) {
  if (line == "quit") {
    quitRequested_ = true;
    searcher_->stop();
  } else if (line == "stop")
    searcher_->stop();
  else if (line == "ponderhit")
    searcher_->ponderhit();
  else if (line == "isready")
    send("readyok\n");
  else
    keptLines_.push_back(line);
}

void Engine::poll() {
  // Without this test readLine could block and hold up the search; each poll takes at most one
  // line.
  if (!input_.available()) return;
  std::string line;
  if (!input_.readLine(line)) {
    quitRequested_ = true;
    searcher_->stop();
    return;
  }
  handleDuringSearch(line);
}

void Engine::waitForStop() {
  std::string line;
  while (input_.readLine(line)) {
    // Either word ends the wait by returning, without going through the searcher.
    if (line == "ponderhit" || line == "stop") return;
    handleDuringSearch(line);
    if (quitRequested_) return;
  }
  quitRequested_ = true;
}

void Engine::captureOutput(bool capture) {
  // Switching in either direction drops captured text that was not taken.
  capturing_ = capture;
  captured_.clear();
}

std::string Engine::takeOutput() {
  std::string text;
  text.swap(captured_);
  return text;
}

void Engine::send(const std::string& text) {
  if (capturing_)
    captured_ += text;
  else
    writeStandardOutput(text);
}
