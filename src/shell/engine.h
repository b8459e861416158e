// The engine as the command loop runs it: the option table, the game (the
// root position and the states of the moves that led to it), the searcher,
// and both directions of the conversation. The loop reads every line of
// input, during a search too (the search polls it through the listener),
// and writes every line of output. Several engines may live in one process;
// each has its own input, and all but one should capture their output.
#pragma once

#include <deque>
#include <istream>
#include <memory>
#include <string>

#include "board/position.h"
#include "search/limits.h"
#include "search/search_listener.h"
#include "search/searcher.h"
#include "shell/options.h"
#include "system/line_input.h"

inline constexpr const char* StartFEN =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class Engine : private SearchListener {
 public:
  // The program-wide tables must be built (initProgramTables). The book's
  // picks start at a point taken from the clock unless bookSteps is given.
  explicit Engine(LineInput input = LineInput(), int bookSteps = -1);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Reads and runs commands until "quit" or the end of input.
  void loop();
  // Runs one command line; false when the loop must end.
  bool execute(const std::string& line);

  // A search of the root with the options as the table holds them now;
  // "Clear Hash" set directly in the table is done by the search, and reads
  // false again after it (the setoption command clears at once). False when
  // "quit" or the end of input came during it.
  bool search(const GoLimits& limits, const SearchMoves& searchMoves);
  // The same reading no input, to the search's own limits, its lines still
  // sent to the output (a benchmark, a test).
  void searchToLimit(const GoLimits& limits, const SearchMoves& searchMoves);

  // Output goes to a string from now on (tests and fuzzing), or back to
  // standard output; takeOutput returns what was captured and clears it.
  void captureOutput(bool capture);
  std::string takeOutput();
  void send(const std::string& text) override;

  Position& root() { return root_; }
  OptionTable& options() { return options_; }
  Searcher& searcher() { return *searcher_; }

  // The handlers the command table names.
  void positionCommand(std::istream& args);
  void setoptionCommand(std::istream& args);
  bool goCommand(std::istream& args);
  bool isreadyCommand();
  // Searcher::forgetLearned, emptying the table with as many threads as
  // "Threads".
  void forgetLearned();

 private:
  // The listener of the engine's own searches: commands read while a
  // search runs.
  void poll() override;
  void waitForStop() override;
  // A line read during a search: "stop", "ponderhit", "isready" and "quit"
  // are answered at once, any other is kept for after the search.
  void handleDuringSearch(const std::string& line);
  // The next line to run: a kept one first.
  bool nextLine(std::string& line);
  void search(const GoLimits& limits, const SearchMoves& searchMoves, SearchListener& listener);
  // "EvalFile": reads the net it names; says so, and whether it failed.
  bool chooseNet(const std::string& name);

  OptionTable options_;
  Position root_;
  // The states of the moves the last "position" command played, one record
  // a ply however long the game: the repetition test and the search's
  // look-backs must reach the real earlier positions. A deque keeps every
  // record in place while it grows, as the chain of previous-state links
  // requires.
  std::deque<PositionState> gameStates_;
  std::unique_ptr<Searcher> searcher_;  // large: on the heap
  LineInput input_;
  std::deque<std::string> keptLines_;
  bool quitRequested_ = false;  // "quit" or the end of input came during a search
  bool capturing_ = false;
  std::string captured_;
};
