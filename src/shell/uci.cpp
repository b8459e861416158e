#include "shell/engine.h"

#include <cstdio>
#include <sstream>
#include <string_view>
#include <vector>

#include "board/check.h"
#include "eval/evaluate.h"
#include "eval/net_evaluate.h"
#include "eval/trace.h"
#include "eval/weights.h"
#include "movegen/notation.h"
#include "nnue/embedded_net.h"
#include "search/limits.h"
#include "shell/bench.h"
#include "shell/genfens.h"
#include "shell/perft.h"
#include "shell/identity.h"

namespace {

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

// A handler gets the engine and the tokens after the command word; false
// ends the loop.
using CommandHandler = bool (*)(Engine& engine, std::istream& args);

struct Command {
  const char* name;
  CommandHandler run;
};

bool quit(Engine&, std::istream&) { return false; }

bool go(Engine& engine, std::istream& args) { return engine.goCommand(args); }

// A new game starts from an empty table (cleared now rather than in the
// first search's time) and empty histories, and has not pondered yet.
bool ucinewgame(Engine& engine, std::istream&) {
  engine.root().setFromFen(StartFEN, false);
  engine.forgetLearned();
  engine.searcher().search.ponderedThisGame = false;
  return true;
}

bool isready(Engine& engine, std::istream&) { return engine.isreadyCommand(); }

bool position(Engine& engine, std::istream& args) {
  engine.positionCommand(args);
  return true;
}

bool setoption(Engine& engine, std::istream& args) {
  engine.setoptionCommand(args);
  return true;
}

bool perft(Engine& engine, std::istream& args) {
  engine.send(perftCommand(engine.root(), args));
  return true;
}

bool genfens(Engine& engine, std::istream& args) {
  genfensCommand(engine, args);
  return true;
}

// The command line's bench, in an engine of its own: the same count
// whatever this one's options and game.
bool bench(Engine& engine, std::istream& args) {
  std::vector<std::string> words;
  for (std::string word; args >> word;) words.push_back(word);
  std::string problem;
  if (words.size() > 6)
    engine.send("info string bench takes at most six arguments\n");
  else if (!runBench(words, problem))
    engine.send("info string bench: " + problem + "\n");
  return true;
}

bool display(Engine& engine, std::istream&) {
  engine.send(engine.root().diagram());
  return true;
}

bool flip(Engine& engine, std::istream&) {
  engine.root().flip();
  return true;
}

bool key(Engine& engine, std::istream&) {
  const Position& root = engine.root();
  engine.send("key: " + hexText(root.key()) + "\nmaterial key: " + hexText(root.materialKey()) +
              "\npawn key: " + hexText(root.pawnKey()) + "\n");
  return true;
}

// Pawns from White's point of view, as the hand-written trace shows them,
// of a value for the side to move in `pawn` units a pawn.
std::string whitePawns(const Position& pos, int v, double pawn) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f", (pos.sideToMove() == White ? v : -v) / pawn);
  return text;
}

bool eval(Engine& engine, std::istream&) {
  Position& root = engine.root();
  const SearchOptions options = readSearchOptions(engine.options());
  const EvalWeights weights = buildEvalWeights(options.eval, root.sideToMove());
  std::string text = traceEvaluation(root, weights) + "\n";

  nnue::Evaluator net(engine.searcher().net.network());
  net.reset(root);
  text += "NNUE evaluation: " + whitePawns(root, net.evaluate(root), 100.0) + " (white side)\n";
  EvalTables tables;
  tables.allocate();
  tables.weights = weights;
  Value margin;
  const Value used = options.useNnue ? evaluateWithNet(root, tables, net, margin)
                                     : evaluate(root, tables, margin);
  text += "Final evaluation: " + whitePawns(root, used, PieceValueMg[Pawn]) + " (white side; " +
          (options.useNnue ? "the net's, with the endgame knowledge"
                           : "hand-written, Use NNUE is false") +
          ")\n";
  engine.send(text);
  return true;
}

bool uci(Engine& engine, std::istream&) {
  engine.send("id name " + engineInfo() + "\nid author " + EngineAuthor + "\n" +
              engine.options().optionsText() + "\nuciok\n");
  return true;
}

// "stop" and "ponderhit" act on a running search (Engine::duringSearch).
// Between searches they are no errors: a search may just have ended, and some interfaces
// send "stop" before every "go".
bool ignore(Engine&, std::istream&) { return true; }

// Nothing extra to show: "debug on" and "debug off" are accepted and change
// nothing, and only a wrong word is answered.
bool debug(Engine& engine, std::istream& args) {
  std::string word;
  args >> word;
  if (word != "on" && word != "off") engine.send("info string debug takes on or off\n");
  return true;
}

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
    {"genfens", genfens},
    {"bench", bench},
    {"d", display},
    {"flip", flip},
    {"eval", eval},
    {"key", key},
    {"uci", uci},
    {"stop", ignore},
    {"ponderhit", ignore},
    {"debug", debug},
    {"register", ignore},  // free: nothing to register
};

}  // namespace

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

bool Engine::execute(const std::string& line) {
  std::istringstream args(line);
  std::string word;
  args >> word;
  if (searcher_->searching()) {
    bool keepOn;
    if (duringSearch(word, keepOn)) return keepOn;
    searcher_->waitForBestMove();
  }
  for (const Command& command : Commands)
    if (word == command.name) return command.run(*this, args);
  send("Unknown command: " + line + "\n");
  return true;
}
