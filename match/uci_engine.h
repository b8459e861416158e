// One engine of a match, spoken to over UCI the way tournament managers
// do, with every way it can fail a game caught and described.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "match/child_process.h"

struct EngineConfig {
  std::string name;     // "engine1", "engine2"
  std::string command;  // the program and its arguments, separated by spaces
  std::vector<std::pair<std::string, std::string>> options;  // sent with "setoption"
  // "engine1 (build/kestrun, Threads=4 Hash=64)"
  std::string describe() const;
};

struct EngineTimeouts {
  int startMs = 10000;      // for "uciok", and for "readyok" after the options
  int readyMs = 1000;       // for "readyok" before every "go"
  int hangMarginMs = 1000;  // past the side's time, before the engine is stopped and killed
};

enum class FailureKind { Start, NoReadyOk, NoBestMove, Exited, UnreadableMove, IllegalMove, TimeLoss, NoChess960 };
constexpr int FailureKindCount = 8;
const char* failureKindText(FailureKind kind);

struct Failure {
  FailureKind kind = FailureKind::Start;
  std::string detail;
  std::string engine;  // the failing engine, described
  std::string timeControl;
  std::string positionCommand;  // the last ones sent to the engine
  std::string goCommand;
  std::vector<std::string> lastLines;  // the engine's last output
  std::string errorText;               // the end of its standard error
  std::string report() const;          // all of the above, a line each
};

// What the engine's info lines said of its last search, read by go().
struct SearchReport {
  bool hasScore = false;
  bool mate = false;  // value is moves to mate (negative: the engine is mated)
  int value = 0;      // centipawns from the engine's side, or moves to mate
  int depth = 0;
  int64_t nodes = 0;
};

class UciEngine {
 public:
  UciEngine(EngineConfig config, EngineTimeouts timeouts);
  ~UciEngine();
  UciEngine(const UciEngine&) = delete;
  UciEngine& operator=(const UciEngine&) = delete;

  const EngineConfig& config() const { return config_; }
  bool running() const { return process_ != nullptr; }
  // Whether the engine's "uci" output offered the option UCI_Chess960.
  bool offersChess960() const { return offersChess960_; }

  // Starts the process: "uci" up to "uciok", the options, "isready".
  std::optional<Failure> start();
  // "ucinewgame" and "isready", after setting UCI_Chess960 when the game
  // needs it set otherwise; a Chess960 game fails at once on an engine
  // that does not offer the option.
  std::optional<Failure> newGame(bool chess960 = false);
  // The position command, then "isready"; `readyMs` is how long the
  // "readyok" took.
  std::optional<Failure> setPosition(const std::string& command, int64_t& readyMs);
  // Sends `command` ("go ...") and reads up to "bestmove", for at most
  // `allowedMs` plus the hang margin, then stops and kills the engine.
  // `move` is the word after "bestmove" (empty when there is none) and
  // `elapsedMs` the time from writing "go" to reading "bestmove".
  std::optional<Failure> go(const std::string& command, int64_t allowedMs, std::string& move,
                            int64_t& elapsedMs);
  // The info lines of the last go(): the last exact score of the first
  // principal variation, a bound only when there was nothing else.
  const SearchReport& lastSearch() const { return lastSearch_; }
  // A failure of this engine with the context of the last exchange.
  Failure failure(FailureKind kind, const std::string& detail) const;
  // Ends the process: politely with "quit" unless `at once`.
  void stop(bool atOnce);

 private:
  enum class Read { Line, Timeout, Ended };
  Read readLine(std::string& line, int64_t deadlineUs);
  // Reads up to the line `expected` (or a line starting with it); a
  // failure of `kind` when it does not come before the deadline.
  // `seen` is given every line before the expected one.
  std::optional<Failure> expect(const std::string& expected, int64_t deadlineUs, FailureKind kind,
                                const std::string& what,
                                const std::function<void(const std::string&)>& seen = nullptr);
  Failure endedFailure();

  EngineConfig config_;
  EngineTimeouts timeouts_;
  std::unique_ptr<ChildProcess> process_;
  std::deque<std::string> tail_;
  std::string lastPosition_;
  std::string lastGo_;
  SearchReport lastSearch_;
  bool lastSearchExact_ = false;
  bool offersChess960_ = false;
  bool chess960_ = false;  // UCI_Chess960 as last set
};

// Microseconds of a steady clock.
int64_t nowUs();
