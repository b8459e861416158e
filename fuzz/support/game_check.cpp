/*
 * Plays a legal game on a reference board from the input bytes, sends it to a fresh engine as one
 * position command and searches it under a node limit. The engine's root is compared with the
 * reference game before the search and again after it, so a search that does not restore the board
 * is noticed. The first problem found is returned, with the commands that replay it.
 */
#include "support/game_check.h"

#include "movegen/movegen.h"
#include "support/board_checks.h"
#include "support/fuzz_engine.h"
#include "support/reference_game.h"
#include "support/search_output.h"

namespace {

// Takes index modulo the number of reversible moves, in generation order; the test for none also
// avoids a division by zero.
Move reversibleMove(const Position& pos, const LegalMoves& legal, unsigned index) {
  Move found[MaxMoves];
  int n = 0;
  for (const ScoredMove& sm : legal)
    if (isReversible(pos, sm.move)) found[n++] = sm.move;
  return n ? found[index % n] : NoMove;
}

// The position must have a legal move, since the byte is taken modulo their number; checkGame
// tests that before each call.
void playByte(ReferenceGame& game, uint8_t byte) {
  const LegalMoves legal(game.position());
  if (byte < 0x80) {
    game.play(legal.moves[byte % legal.size()].move);
  } else if (byte < 0xf0) {
    Move m = reversibleMove(game.position(), legal, byte - 0x80);
    game.play(m != NoMove ? m : legal.moves[byte % legal.size()].move);
  } else {
    // 0xf2 gives (2 + 1) * 4 = 12 plies. The loop tests full() itself, because checkGame tests it
    // only between bytes.
    const int plies = ((byte & 0x0f) + 1) * 4;
    for (int i = 0; i < plies && !game.full(); ++i) {
      Move m = game.backAgain();
      if (m == NoMove) m = reversibleMove(game.position(), LegalMoves(game.position()), i);
      if (m == NoMove) break;
      game.play(m);
    }
  }
}

std::string run(Engine& engine, const std::string& line) {
  engine.execute(line);
  return engine.takeOutput();
}

}  // namespace

std::string checkGame(const uint8_t* data, size_t size, bool severalThreads) {
  if (size < 2) return "";
  const FuzzStart& start = fuzzStart(data[0]);
  // With several threads, a byte of 0x53 gives 2 + 5 % 3 = 4 threads and 200 << 3 = 1600 nodes.
  const int threads = severalThreads ? 2 + (data[1] >> 4) % 3 : 1;
  // Mostly short searches, some deep enough for long endgames' walks back
  // over the history.
  const int nodes = (severalThreads ? 200 : 100) << (data[1] & 7);

  ReferenceGame game(start);
  for (size_t i = 2; i < size && !game.full() && LegalMoves(game.position()).size() > 0; ++i)
    playByte(game, data[i]);

  // Every input has an engine of its own, so that a fault it shows does not
  // hang on what earlier inputs left.
  std::unique_ptr<Engine> engine = makeFuzzEngine();
  tameSearchOptions(*engine, 1);
  // A reference to the engine's own root, so the later checks see what the command and the search
  // left there.
  Position& root = engine->root();
  run(*engine, "setoption name Threads value " + std::to_string(threads));
  run(*engine, std::string("setoption name UCI_Chess960 value ") + (start.chess960 ? "true" : "false"));
  const std::string command = "position " + positionWords(start) + " moves" + game.moveText();
  std::string output = run(*engine, command);
  // The report gives the commands, to replay the fault with the engine itself.
  const std::string where = "\n" + std::to_string(game.plies()) + " plies; the engine's commands:\n" +
                            "setoption name Threads value " + std::to_string(threads) + "\n" +
                            "setoption name UCI_Chess960 value " + (start.chess960 ? "true" : "false") +
                            "\n" + command + "\ngo nodes " + std::to_string(nodes);
  if (!output.empty()) return "the position command printed " + output + where;
  std::string problem = boardDifference(game.position(), root);
  if (problem.empty()) problem = boardProblem(root);
  if (!problem.empty()) return "after the position command: " + problem + where;

  // As "go nodes N", to the limit: the engine's input is empty.
  GoLimits limits;
  limits.maxNodes = nodes;
  engine->searchToLimit(limits, SearchMoves());
  output = engine->takeOutput();
  problem = searchOutputProblem(root, output, nodes);
  if (problem.empty()) problem = boardDifference(game.position(), root);
  if (problem.empty()) problem = historyDifference(game, root);
  if (problem.empty()) problem = drawDifference(game, root);
  return problem.empty() ? "" : "after go nodes " + std::to_string(nodes) + ": " + problem + where;
}
