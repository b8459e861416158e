#include "datagen/start_positions.h"

#include <fstream>
#include <random>
#include <sstream>

#include "match/chess960_starts.h"
#include "match/chess_game.h"
#include "movegen/movegen.h"

namespace {

// std::mt19937_64's sequence is fixed by the standard; the distributions
// are not, so the draws below are made here to stay the same everywhere.
uint64_t below(std::mt19937_64& random, uint64_t n) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(random()) * n) >> 64);
}

uint64_t mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

GameStart drawStart(const StartRules& rules, uint64_t seed, uint64_t game) {
  std::mt19937_64 random(mix(mix(seed) ^ game));
  GameStart start;
  int plies = rules.startPositionPlies;
  start.fen = StartPositionFen;
  // Drawn only when asked for, so that standard runs keep their starts.
  double variant = 0;
  if (rules.chess960Share + rules.doubleChess960Share > 0)
    variant = static_cast<double>(below(random, 1u << 20)) / (1u << 20);
  bool fromOpening = false;
  if (variant < rules.chess960Share + rules.doubleChess960Share) {
    start.chess960 = true;
    int white = static_cast<int>(below(random, Chess960Count));
    if (variant < rules.chess960Share) {
      start.fen = chess960Fen(white, white);
    } else {
      int black = static_cast<int>(below(random, Chess960Count));
      start.fen = chess960Fen(white, black, below(random, 2) ? Black : White);
    }
    uint64_t choices = static_cast<uint64_t>(rules.chess960PliesMax - rules.chess960PliesMin + 1);
    plies = rules.chess960PliesMin + static_cast<int>(below(random, choices));
  } else {
    fromOpening = !rules.openings.empty() &&
                  static_cast<double>(below(random, 1u << 20)) >= rules.startPositionShare * (1u << 20);
  }
  if (fromOpening) {
    start.fen = rules.openings[below(random, rules.openings.size())];
    plies = rules.openingPliesMin +
            static_cast<int>(below(random, static_cast<uint64_t>(rules.openingPliesMax - rules.openingPliesMin + 1)));
  }
  // Lines that end the game are drawn again; a position where every line
  // does (rare, near mate) is played with as few random plies as it takes.
  for (int attempt = 0;; ++attempt) {
    ChessGame g;
    g.start(start.fen, start.chess960);
    start.randomPlies.clear();
    int wanted = attempt < 100 ? plies : plies * (200 - attempt) / 100;
    for (int i = 0; i < wanted; ++i) {
      LegalMoves moves(g.position());
      Move m = moves.moves[below(random, static_cast<uint64_t>(moves.size()))].move;
      g.play(m);
      start.randomPlies.push_back(m);
      if (g.outcome() != GameEnd::None) break;
    }
    if (g.outcome() == GameEnd::None) return start;
  }
}
