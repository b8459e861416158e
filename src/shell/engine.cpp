#include "shell/engine.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "board/check.h"
#include "movegen/notation.h"
#include "nnue/embedded_net.h"
#include "search/driver.h"
#include "shell/uci.h"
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

// Coordinates of two squares and perhaps a promotion letter, as "e7e8q".
bool looksLikeUciMove(const std::string& text) {
  const auto square = [&text](size_t i) {
    return text[i] >= 'a' && text[i] <= 'h' && text[i + 1] >= '1' && text[i + 1] <= '8';
  };
  const bool promotion =
      text.size() == 5 && std::string_view("nbrq").find(text[4]) != std::string_view::npos;
  return (text.size() == 4 || promotion) && square(0) && square(2);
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

bool Engine::execute(const std::string& line) {
  std::istringstream args(line);
  std::string word;
  args >> word;
  if (searcher_->searching()) {
    bool keepOn;
    if (duringSearch(word, keepOn)) return keepOn;
    searcher_->waitForBestMove();
  }
  if (const CommandHandler run = findCommand(word)) return run(*this, args);
  send("Unknown command: " + line + "\n");
  return true;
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

bool Engine::goCommand(std::istream& args) {
  GoLimits limits;
  SearchMoves searchMoves;
  parseGo(root_, args, limits, searchMoves);
  if (inLoop_) {
    startSearching(limits, searchMoves, true);
  } else {
    startSearching(limits, searchMoves, false, input_.available());
    searcher_->waitForBestMove();
  }
  return true;
}

// Interfaces send "isready" after their options and before the clock starts:
// the threads and the transposition table are made here, outside any
// search's time (setoption has done it already when it changed them).
bool Engine::isreadyCommand() {
  applyHash();
  applyThreads(readSearchOptions(options_).threads);
  send("readyok\n");
  return true;
}

void Engine::forgetLearned() { searcher_->forgetLearned(readSearchOptions(options_).threads); }

void Engine::positionCommand(std::istream& args) {
  std::string token;
  args >> token;
  if (token == "startpos") {
    root_.setFromFen(StartFEN, false);
    args >> token;  // "moves", or whatever stands in its place
  } else if (token == "fen") {
    std::string fen, problem;
    while (args >> token && token != "moves") fen += token + " ";
    // Moves after a rejected FEN would be played on the old position, whose
    // states are still in use.
    if (!root_.setFromFen(fen, options_["UCI_Chess960"].boolValue(), &problem)) {
      send("Error in FEN string: " + fen + "\ninfo string Invalid FEN: " + problem + "\n");
      return;
    }
  } else {
    return;
  }

  // The new position starts from its own set-up state, so the records of the
  // previous game are no longer linked and can go.
  gameStates_.clear();
  for (int number = 1; args >> token; ++number) {
    Move m = moveFromUci(root_, token);
    if (m == NoMove) {
      send("info string Move " + std::to_string(number) + " of the list, " + token +
           (looksLikeUciMove(token) ? ", is illegal" : ", is not a move") +
           "; it and the moves after it are ignored\n");
      break;
    }
    CheckContext ci(root_);
    bool check = root_.givesCheck(m, ci);
    root_.doMove(m, gameStates_.emplace_back(), ci, check);
    root_.setGamePly(root_.gamePly() + 1);
  }
}

void Engine::setoptionCommand(std::istream& args) {
  std::string token, name, value;
  args >> token;  // "name"
  args >> name;
  bool hasValue = false;
  while (args >> token) {
    if (token == "value") {
      hasValue = true;
      break;
    }
    name += " " + token;
  }
  if (hasValue && args >> token) {
    value = token;
    while (args >> token) value += " " + token;
  }
  if (EngineOption* option = options_.find(name)) {
    // Without "value" a check or a button is set; a string emptied; a spin
    // has nothing to take.
    if (!hasValue && (option->type == "check" || option->type == "button")) value = "true";
    if (option == options_.find("EvalFile") && !chooseNet(value)) return;
    const std::string refusal = option->setValue(value);
    if (!refusal.empty()) {
      send("info string " + name + " refused: " + refusal + "; it stays " + option->currentValue +
           "\n");
      return;
    }
    // The table's and the threads' work is done now, while no clock runs: a
    // large table takes seconds to allocate or clear.
    if (option == options_.find("Hash")) {
      applyHash();
    } else if (option == options_.find("Threads")) {
      applyThreads(option->intValue());
    } else if (option == options_.find("Clear Hash") && option->boolValue()) {
      forgetLearned();
      option->setValue("false");
    }
  } else
    send("No such option: " + name + "\n");
}

// A net that cannot be read leaves the one in use, and the option with it.
// No name is the built-in net.
bool Engine::chooseNet(const std::string& given) {
  const std::string name = given.empty() ? nnue::embeddedNetName() : given;
  std::string problem;
  if (!searcher_->net.choose(name, problem)) {
    send("info string EvalFile " + name + " refused: " + problem + "; the net stays " +
         searcher_->net.name() + "\n");
    return false;
  }
  send("info string EvalFile " + name + " chosen: the next search evaluates with it\n");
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
