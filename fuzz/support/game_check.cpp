#include "support/game_check.h"

#include "movegen/movegen.h"
#include "shell/options.h"
#include "shell/services.h"
#include "shell/uci.h"
#include "support/board_checks.h"
#include "support/fuzz_engine.h"
#include "support/reference_game.h"
#include "support/search_output.h"

namespace {

Move reversibleMove(const Position& pos, const LegalMoves& legal, unsigned index) {
  Move found[MaxMoves];
  int n = 0;
  for (const ScoredMove& sm : legal)
    if (isReversible(pos, sm.move)) found[n++] = sm.move;
  return n ? found[index % n] : NoMove;
}

void playByte(ReferenceGame& game, uint8_t byte) {
  const LegalMoves legal(game.position());
  if (byte < 0x80) {
    game.play(legal.moves[byte % legal.size()].move);
  } else if (byte < 0xf0) {
    Move m = reversibleMove(game.position(), legal, byte - 0x80);
    game.play(m != NoMove ? m : legal.moves[byte % legal.size()].move);
  } else {
    const int plies = ((byte & 0x0f) + 1) * 4;
    for (int i = 0; i < plies && !game.full(); ++i) {
      Move m = game.backAgain();
      if (m == NoMove) m = reversibleMove(game.position(), LegalMoves(game.position()), i);
      if (m == NoMove) break;
      game.play(m);
    }
  }
}

std::string run(Position& root, const std::string& line) {
  executeCommand(root, line);
  return takeCapturedOutput();
}

}  // namespace

std::string checkGame(const uint8_t* data, size_t size, bool severalThreads) {
  if (size < 2) return "";
  const FuzzStart& start = fuzzStart(data[0]);
  const int threads = severalThreads ? 2 + (data[1] >> 4) % 3 : 1;
  // Mostly short searches, some deep enough for long endgames' walks back
  // over the history.
  const int nodes = (severalThreads ? 200 : 100) << (data[1] & 7);

  ReferenceGame game(start);
  for (size_t i = 2; i < size && !game.full() && LegalMoves(game.position()).size() > 0; ++i)
    playByte(game, data[i]);

  tameSearchOptions(1);
  // Every input searches from an empty table, so that a fault it shows does
  // not hang on what earlier inputs left.
  Options["Clear Hash"].setValue("true");
  setInputForTesting("");
  setIgnoreEndOfInput(true);
  Position root;
  root.setFromFen(StartFEN, false);
  run(root, "setoption name Threads value " + std::to_string(threads));
  run(root, std::string("setoption name UCI_Chess960 value ") + (start.chess960 ? "true" : "false"));
  const std::string command = "position " + positionWords(start) + " moves" + game.moveText();
  std::string output = run(root, command);
  // The report gives the commands, to replay the fault with the engine itself.
  const std::string where = "\n" + std::to_string(game.plies()) + " plies; the engine's commands:\n" +
                            "setoption name Threads value " + std::to_string(threads) + "\n" +
                            "setoption name UCI_Chess960 value " + (start.chess960 ? "true" : "false") +
                            "\n" + command + "\ngo nodes " + std::to_string(nodes);
  if (!output.empty()) return "the position command printed " + output + where;
  std::string problem = boardDifference(game.position(), root);
  if (problem.empty()) problem = boardProblem(root);
  if (!problem.empty()) return "after the position command: " + problem + where;

  output = run(root, "go nodes " + std::to_string(nodes));
  problem = searchOutputProblem(root, output, nodes);
  if (problem.empty()) problem = boardDifference(game.position(), root);
  if (problem.empty()) problem = historyDifference(game, root);
  if (problem.empty()) problem = drawDifference(game, root);
  setIgnoreEndOfInput(false);
  return problem.empty() ? "" : "after go nodes " + std::to_string(nodes) + ": " + problem + where;
}
