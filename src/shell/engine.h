// The engine as the command loop runs it: the option table, the game (the
// root position and the states of the moves that led to it), the searcher,
// and both directions of the conversation. The loop reads every line of
// input and writes every line of output; a search runs on the searcher's
// workers beside it, so "stop", "ponderhit", "isready" and "quit" are
// answered at once while it runs. Several engines may live in one process;
// each has its own input, and all but one should capture their output.
#pragma once

#include <deque>
#include <istream>
#include <memory>
#include <mutex>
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
  ~Engine();  // stops a search still running
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Reads and runs commands until "quit" or the end of input; "go" returns
  // at once and the search answers while the loop reads on.
  void loop();
  // Runs one command line; false when the loop must end. Outside the loop
  // (command-line arguments, tests) "go" returns after its "bestmove", and
  // a ponder or infinite search that ends by itself answers at once, as no
  // "stop" could come; when the input has ended (or holds lines), the
  // search ends at its first look at the clock, as if "stop" had come.
  bool execute(const std::string& line);

  // A search of the root with the options as the table holds them now, to
  // its own limits, its lines sent to the output; returns after "bestmove"
  // (a benchmark, a test).
  void searchToLimit(const GoLimits& limits, const SearchMoves& searchMoves);

  // Output goes to a string from now on (tests and fuzzing), or back to
  // standard output; takeOutput returns what was captured and clears it.
  void captureOutput(bool capture);
  std::string takeOutput();
  // From the command loop and from the main search worker alike.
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
  // The search log's lines, appended to "Search Log Filename".
  void log(const std::string& text) override;
  // A line read while a search runs; true when it has been dealt with
  // (the rest wait for "bestmove" first). `keepOn` is false after "quit".
  bool duringSearch(const std::string& word, bool& keepOn);
  void startSearching(const GoLimits& limits, const SearchMoves& searchMoves, bool waitsForStop,
                      bool stopAtFirstPoll = false);
  // The searcher's threads and table follow "Threads" and "Hash"; each is
  // work only when the value changed.
  void applyThreads(int threads);
  void applyHash();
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
  bool inLoop_ = false;  // loop() runs: "go" returns at once
  std::string searchLogName_;  // of the running search
  std::mutex outputLock_;      // the command loop and the main worker both send
  bool capturing_ = false;
  std::string captured_;
};
