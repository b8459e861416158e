/*
 * Drives one UCI engine as a child process and hands back a Failure when an exchange goes wrong. A
 * request writes its commands, then reads lines up to the expected answer or a steady-clock
 * deadline; readLine does the reading and keeps the latest lines for failure reports. start() has
 * to succeed first, since newGame, setPosition and go use process_ without testing it. A missed
 * deadline or an ended output drops the process, so the engine needs start() again before the next
 * request.
 */
#include "match/uci_engine.h"

#include <chrono>
#include <exception>
#include <sstream>

namespace {

constexpr size_t TailLines = 12;
constexpr size_t ErrorTextChars = 2000;
constexpr int StopAnswerMs = 500;  // how long a hung engine gets to answer "stop"

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The name of an "option name NAME type ..." line, which may hold spaces;
// empty for any other line.
std::string optionName(const std::string& line) {
  std::vector<std::string> w = words(line);
  if (w.size() < 3 || w[0] != "option" || w[1] != "name") return "";
  std::string name = w[2];
  // Words are rejoined with single spaces: "option name Clear Hash type button" gives "Clear
  // Hash".
  for (size_t i = 3; i < w.size() && w[i] != "type"; ++i) name += " " + w[i];
  return name;
}

// The size test refuses longer words with the same beginning: "bestmove" and "bestmove e2e4" pass,
// "bestmoves" does not.
bool isBestMove(const std::string& line) {
  return line.rfind("bestmove", 0) == 0 && (line.size() == 8 || line[8] == ' ');
}

// The report an "info" line gives, when it carries a score of the first
// principal variation; `exact` is false for a bound.
bool readInfo(const std::string& line, SearchReport& report, bool& exact) {
  std::vector<std::string> w = words(line);
  if (w.empty() || w[0] != "info") return false;
  // Filled apart from `report`, so a line refused halfway leaves the caller's value alone. `exact`
  // is written directly and means something only after a true result.
  SearchReport r;
  exact = true;
  bool scored = false;
  try {
    for (size_t i = 1; i < w.size(); ++i) {
      const std::string& key = w[i];
      bool hasNext = i + 1 < w.size();
      if (key == "pv" || key == "string") break;  // the rest is moves or free text
      if (key == "multipv" && hasNext) {
        if (std::stoi(w[++i]) != 1) return false;
      } else if (key == "depth" && hasNext) {
        r.depth = std::stoi(w[++i]);
      } else if (key == "nodes" && hasNext) {
        r.nodes = std::stoll(w[++i]);
      } else if (key == "score" && i + 2 < w.size() && (w[i + 1] == "cp" || w[i + 1] == "mate")) {
        r.mate = w[i + 1] == "mate";
        r.value = std::stoi(w[i + 2]);
        scored = true;
        // Skips the unit and the number: "score cp 35 lowerbound" goes on at "lowerbound", which
        // marks the 35 as a bound.
        i += 2;
      } else if (key == "lowerbound" || key == "upperbound") {
        exact = false;
      }
    }
  } catch (const std::exception&) {
    return false;  // a number that does not read: the line tells nothing
  }
  // Lines such as "info depth 12 currmove e2e4" end here, so they cannot replace a score read
  // earlier.
  if (!scored) return false;
  r.hasScore = true;
  report = r;
  return true;
}

}  // namespace

int64_t nowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string EngineConfig::describe() const {
  std::string s = name + " (" + command;
  for (size_t i = 0; i < options.size(); ++i)
    s += (i ? " " : ", ") + options[i].first + "=" + options[i].second;
  return s + ")";
}

const char* failureKindText(FailureKind kind) {
  // Indexed by the enumerator's value, so the texts must stay in the order of FailureKind, and a
  // new kind needs both a text here and a larger FailureKindCount.
  static const char* const names[FailureKindCount] = {
      "did not start", "no readyok", "no bestmove (hang)", "engine ended",
      "unreadable bestmove", "illegal bestmove", "loss on time", "no Chess960"};
  return names[static_cast<int>(kind)];
}

std::string Failure::report() const {
  std::string s = engine + ": " + failureKindText(kind) + ": " + detail + "\n";
  s += "  time control: " + timeControl + "\n";
  if (!positionCommand.empty()) s += "  sent: " + positionCommand + "\n";
  if (!goCommand.empty()) s += "  sent: " + goCommand + "\n";
  s += "  last output:" + std::string(lastLines.empty() ? " none\n" : "\n");
  for (const std::string& line : lastLines) s += "    " + line + "\n";
  if (!errorText.empty()) {
    s += "  standard error:\n";
    std::istringstream in(errorText);
    for (std::string line; std::getline(in, line);) s += "    " + line + "\n";
  }
  return s;
}

UciEngine::UciEngine(EngineConfig config, EngineTimeouts timeouts)
    : config_(std::move(config)), timeouts_(timeouts) {}

UciEngine::~UciEngine() { stop(false); }

UciEngine::Read UciEngine::readLine(std::string& line, int64_t deadlineUs) {
  for (;;) {
    int64_t leftUs = deadlineUs - nowUs();
    // Rounded up: 1 microsecond left asks for 1 ms, where rounding down would ask for 0 and spin
    // until the deadline. Past the deadline one read with 0 is still tried.
    int timeoutMs = leftUs > 0 ? static_cast<int>((leftUs + 999) / 1000) : 0;
    if (process_->readLine(line, timeoutMs)) {
      tail_.push_back(line);
      if (tail_.size() > TailLines) tail_.pop_front();
      return Read::Line;
    }
    if (process_->outputEnded()) return Read::Ended;
    if (nowUs() >= deadlineUs) return Read::Timeout;
  }
}

Failure UciEngine::failure(FailureKind kind, const std::string& detail) const {
  Failure f;
  f.kind = kind;
  f.detail = detail;
  f.engine = config_.describe();
  f.positionCommand = lastPosition_;
  f.goCommand = lastGo_;
  f.lastLines.assign(tail_.begin(), tail_.end());
  // The standard error is reachable only while process_ exists, so callers build the Failure
  // before they stop or reset the process. timeControl is not known here and stays empty for the
  // caller to fill in.
  if (process_) {
    const std::string& err = process_->errorText();
    f.errorText = err.size() > ErrorTextChars ? err.substr(err.size() - ErrorTextChars) : err;
  }
  return f;
}

Failure UciEngine::endedFailure() {
  // Waiting comes first so that exitText() has an exit to describe.
  process_->waitExit(1000);
  Failure f = failure(FailureKind::Exited, "the engine ended (" + process_->exitText() + ")");
  process_.reset();
  return f;
}

std::optional<Failure> UciEngine::expect(const std::string& expected, int64_t deadlineUs,
                                         FailureKind kind, const std::string& what,
                                         const std::function<void(const std::string&)>& seen) {
  int64_t startUs = nowUs();
  for (std::string line;;) {
    switch (readLine(line, deadlineUs)) {
      case Read::Line:
        if (line == expected) return {};
        if (seen) seen(line);
        // readLine hands over a line without looking at the clock, so the deadline is tested here
        // too. The break leaves only the switch, and the loop reads on.
        if (nowUs() < deadlineUs) break;
        [[fallthrough]];  // an engine that only talks is as late as a silent one
      case Read::Timeout: {
        Failure f = failure(kind, "no \"" + expected + "\" within " +
                                      std::to_string((nowUs() - startUs) / 1000) + " ms after " + what);
        stop(true);
        return f;
      }
      case Read::Ended:
        return endedFailure();
    }
  }
}

std::optional<Failure> UciEngine::start() {
  // A report on the new process must not show output or commands of the one before.
  tail_.clear();
  lastPosition_.clear();
  lastGo_.clear();
  std::vector<std::string> command = words(config_.command);
  if (command.empty()) return failure(FailureKind::Start, "no engine command");
  process_ = std::make_unique<ChildProcess>(command[0],
                                            std::vector<std::string>(command.begin() + 1, command.end()));
  process_->send("uci\n");
  offersChess960_ = false;
  auto seen = [&](const std::string& line) { offersChess960_ |= optionName(line) == "UCI_Chess960"; };
  if (auto f = expect("uciok", nowUs() + timeouts_.startMs * int64_t(1000), FailureKind::Start, "\"uci\"",
                      seen))
    return f;
  // Follows what the engine has been told, for newGame to compare with. Without a UCI_Chess960
  // entry it is taken as false; with several, the last one counts.
  chess960_ = false;
  for (const auto& [name, value] : config_.options) {
    process_->send("setoption name " + name + " value " + value + "\n");
    if (name == "UCI_Chess960") chess960_ = value == "true";
  }
  process_->send("isready\n");
  return expect("readyok", nowUs() + timeouts_.startMs * int64_t(1000), FailureKind::Start,
                "the options and \"isready\"");
}

std::optional<Failure> UciEngine::newGame(bool chess960) {
  lastPosition_.clear();
  lastGo_.clear();
  // Sent only on a change, so an engine that plays ordinary games and has no such entry in its
  // options does not get the option from here.
  if (chess960 != chess960_) {
    // Nothing has been sent at this point and the process keeps running, unlike after a timeout.
    if (chess960 && !offersChess960_)
      return failure(FailureKind::NoChess960,
                     "the game is Chess960 and the engine's \"uci\" output offers no UCI_Chess960 option");
    process_->send(std::string("setoption name UCI_Chess960 value ") + (chess960 ? "true" : "false") + "\n");
    chess960_ = chess960;
  }
  process_->send("ucinewgame\nisready\n");
  // Waits startMs rather than the shorter readyMs, which is kept for the "isready" before a "go".
  return expect("readyok", nowUs() + timeouts_.startMs * int64_t(1000), FailureKind::NoReadyOk,
                "\"ucinewgame\" and \"isready\"");
}

std::optional<Failure> UciEngine::setPosition(const std::string& command, int64_t& readyMs) {
  lastPosition_ = command;
  // Keeps a failure in this exchange from being reported with the "go" of an earlier position.
  lastGo_.clear();
  process_->send(command + "\nisready\n");
  int64_t startUs = nowUs();
  auto f = expect("readyok", startUs + timeouts_.readyMs * int64_t(1000), FailureKind::NoReadyOk,
                  "the position and \"isready\"");
  // Set on failure as well, when it holds the time waited in vain.
  readyMs = (nowUs() - startUs) / 1000;
  return f;
}

std::optional<Failure> UciEngine::go(const std::string& command, int64_t allowedMs, std::string& move,
                                     int64_t& elapsedMs) {
  lastGo_ = command;
  move.clear();
  // Cleared first, so a search that reports no score does not show the previous one's.
  lastSearch_ = SearchReport();
  lastSearchExact_ = false;
  // Taken before the write, so the time spent sending counts as the engine's.
  int64_t startUs = nowUs();
  process_->send(command + "\n");
  int64_t deadlineUs = startUs + (allowedMs + timeouts_.hangMarginMs) * 1000;
  for (std::string line;;) {
    switch (readLine(line, deadlineUs)) {
      case Read::Line: {
        SearchReport report;
        bool exact = false;
        // An exact score replaces whatever is there, a bound only another bound or nothing. After
        // an exact 30, a lowerbound of 55 is dropped, and a later exact 48 is taken.
        if (readInfo(line, report, exact) && (exact || !lastSearchExact_)) {
          lastSearch_ = report;
          lastSearchExact_ = exact;
        }
        // Tested before the clock, so a "bestmove" that was read counts even just past the
        // deadline; the caller can judge lateness by elapsedMs. A missing move is no failure here,
        // just an empty `move`.
        if (isBestMove(line)) {
          elapsedMs = (nowUs() - startUs) / 1000;
          std::vector<std::string> w = words(line);
          if (w.size() > 1) move = w[1];
          return {};
        }
        if (nowUs() < deadlineUs) break;
      }
        [[fallthrough]];
      case Read::Timeout: {
        elapsedMs = (nowUs() - startUs) / 1000;
        std::string detail = "no \"bestmove\" within " + std::to_string(elapsedMs) + " ms (" +
                             std::to_string(allowedMs) + " ms allowed, " +
                             std::to_string(timeouts_.hangMarginMs) + " ms margin)";
        // Whether the engine still reacts tells a lost stop condition from
        // a search or command loop that is stuck.
        process_->send("stop\n");
        int64_t stopUs = nowUs(), stopDeadlineUs = stopUs + StopAnswerMs * 1000;
        bool answered = false;
        // Search output still in the pipe is read past until "bestmove" turns up. A late move only
        // sets `answered`; `move` stays empty.
        while (!answered && nowUs() < stopDeadlineUs && readLine(line, stopDeadlineUs) == Read::Line)
          answered = isBestMove(line);
        detail += answered ? "; answered \"stop\" after " + std::to_string((nowUs() - stopUs) / 1000) + " ms"
                           : "; no answer to \"stop\" within " + std::to_string(StopAnswerMs) + " ms";
        // Built after the "stop" exchange, so the last lines include what the engine said to it,
        // and before stop(true) drops the process.
        Failure f = failure(FailureKind::NoBestMove, detail + "; killed");
        stop(true);
        return f;
      }
      case Read::Ended:
        return endedFailure();
    }
  }
}

void UciEngine::stop(bool atOnce) {
  // Lets the destructor run after a failure that has already dropped the process.
  if (!process_) return;
  if (atOnce) {
    process_->kill();
  } else {
    process_->send("quit\n");
    // An engine that ignores "quit" but reads to the end of its input gets a second reason to
    // leave.
    process_->closeInput();
    process_->waitExit(2000);
  }
  process_.reset();
}
