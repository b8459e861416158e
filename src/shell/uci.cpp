#include "shell/uci.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "eval/evaluate.h"
#include "eval/net_evaluate.h"
#include "eval/trace.h"
#include "eval/weights.h"
#include "shell/bench.h"
#include "shell/engine.h"
#include "shell/genfens.h"
#include "shell/perft.h"
#include "shell/identity.h"

namespace {

std::string hexText(Key k) {
  std::ostringstream out;
  out << std::hex << k;
  return out.str();
}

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

CommandHandler findCommand(const std::string& word) {
  for (const Command& command : Commands)
    if (word == command.name) return command.run;
  return nullptr;
}
