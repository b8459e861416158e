#include "shell/uci.h"

#include <deque>
#include <sstream>
#include <string_view>

#include "board/check.h"
#include "board/notation.h"
#include "eval/trace.h"
#include "eval/weights.h"
#include "search/driver.h"
#include "search/limits.h"
#include "search/tt.h"
#include "shell/options.h"
#include "shell/perft.h"
#include "shell/services.h"

namespace {

// The states of the moves the last "position" command played, one record a
// ply however long the game: the repetition test and the search's look-backs
// must reach the real earlier positions. A deque keeps every record in place
// while it grows, as the chain of previous-state links requires.
std::deque<PositionState> GameStates;

// Coordinates of two squares and perhaps a promotion letter, as "e7e8q".
bool looksLikeUciMove(const std::string& text) {
  const auto square = [&text](size_t i) {
    return text[i] >= 'a' && text[i] <= 'h' && text[i + 1] >= '1' && text[i + 1] <= '8';
  };
  const bool promotion =
      text.size() == 5 && std::string_view("nbrq").find(text[4]) != std::string_view::npos;
  return (text.size() == 4 || promotion) && square(0) && square(2);
}

std::string hexText(Key k) {
  std::ostringstream out;
  out << std::hex << k;
  return out.str();
}

// A handler gets the tokens after the command word; false ends the loop.
using CommandHandler = bool (*)(Position& root, std::istream& args);

struct Command {
  const char* name;
  CommandHandler run;
};

bool quit(Position&, std::istream&) { return false; }

bool go(Position& root, std::istream& args) {
  GoLimits limits;
  SearchMoves searchMoves;
  parseGo(root, args, limits, searchMoves);
  return startSearch(root, limits, searchMoves);
}

bool ucinewgame(Position& root, std::istream&) {
  root.setFromFen(StartFEN, false);
  return true;
}

// Interfaces send "isready" after their options and before the clock starts:
// the transposition table gets its size here, outside any search's time.
bool isready(Position&, std::istream&) {
  TT.setSize(Options["Hash"].intValue());
  sendOutput("readyok\n");
  return true;
}

bool position(Position& root, std::istream& args) {
  positionCommand(root, args);
  return true;
}

bool setoption(Position&, std::istream& args) {
  setoptionCommand(args);
  return true;
}

bool perft(Position& root, std::istream& args) {
  perftCommand(root, args);
  return true;
}

bool display(Position& root, std::istream&) {
  root.print();
  return true;
}

bool flip(Position& root, std::istream&) {
  root.flip();
  return true;
}

bool key(Position& root, std::istream&) {
  sendOutput("key: " + hexText(root.key()) + "\nmaterial key: " + hexText(root.materialKey()) +
             "\npawn key: " + hexText(root.pawnKey()) + "\n");
  return true;
}

bool eval(Position& root, std::istream&) {
  readEvaluationOptions(root.sideToMove());
  sendOutput(traceEvaluation(root) + "\n");
  return true;
}

bool uci(Position&, std::istream&) {
  sendOutput("id name " + engineInfo() + "\nid author " + EngineAuthor + "\n" +
             Options.optionsText() + "\nuciok\n");
  return true;
}

// A search reads "stop" and "ponderhit" itself. Between searches they are
// no errors: a search may just have ended, and some interfaces send "stop"
// before every "go".
bool ignore(Position&, std::istream&) { return true; }

// Matched exactly and case-sensitively against the first word of a line.
// A new command is a handler and one row here.
const Command Commands[] = {
    {"quit", quit},
    {"go", go},
    {"ucinewgame", ucinewgame},
    {"isready", isready},
    {"position", position},
    {"setoption", setoption},
    {"perft", perft},
    {"d", display},
    {"flip", flip},
    {"eval", eval},
    {"key", key},
    {"uci", uci},
    {"stop", ignore},
    {"ponderhit", ignore},
};

}  // namespace

void positionCommand(Position& root, std::istream& args) {
  std::string token;
  args >> token;
  if (token == "startpos") {
    root.setFromFen(StartFEN, false);
    args >> token;  // "moves", or whatever stands in its place
  } else if (token == "fen") {
    std::string fen, problem;
    while (args >> token && token != "moves") fen += token + " ";
    // Moves after a rejected FEN would be played on the old position, whose
    // states are still in use.
    if (!root.setFromFen(fen, Options["UCI_Chess960"].boolValue(), &problem)) {
      sendOutput("info string Invalid FEN: " + problem + "\n");
      return;
    }
  } else {
    return;
  }

  // The new position starts from its own set-up state, so the records of the
  // previous game are no longer linked and can go.
  GameStates.clear();
  for (int number = 1; args >> token; ++number) {
    Move m = moveFromUci(root, token);
    if (m == NoMove) {
      sendOutput("info string Move " + std::to_string(number) + " of the list, " + token +
                 (looksLikeUciMove(token) ? ", is illegal" : ", is not a move") +
                 "; it and the moves after it are ignored\n");
      break;
    }
    CheckContext ci(root);
    bool check = root.givesCheck(m, ci);
    root.doMove(m, GameStates.emplace_back(), ci, check);
    root.setStartPly(root.startPly() + 1);
  }
}

void setoptionCommand(std::istream& args) {
  std::string token, name, value = "true";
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
  if (EngineOption* option = Options.find(name))
    option->setValue(value);
  else
    sendOutput("No such option: " + name + "\n");
}

bool executeCommand(Position& root, const std::string& line) {
  std::istringstream args(line);
  std::string word;
  args >> word;
  for (const Command& command : Commands)
    if (word == command.name) return command.run(root, args);
  sendOutput("Unknown command: " + line + "\n");
  return true;
}

void uciLoop() {
  Position root;
  root.setFromFen(StartFEN, false);
  root.setThreadId(0);
  std::string line;
  while (readInputLine(line))
    if (!executeCommand(root, line)) break;
}
