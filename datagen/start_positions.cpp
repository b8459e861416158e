#include "datagen/start_positions.h"

#include <fstream>
#include <random>
#include <sstream>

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

bool readStartLines(const std::string& path, std::vector<std::string>& fens, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the openings file " + path;
    return false;
  }
  std::vector<std::string> read;
  ChessGame game;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string w; words.size() < 6 && fields >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') continue;
    // A FEN's clocks are kept; an EPD line's operations are not clocks.
    bool clocks = words.size() == 6 && words[4].find_first_not_of("0123456789") == std::string::npos &&
                  words[5].find_first_not_of("0123456789") == std::string::npos;
    std::string fen;
    for (size_t i = 0; i < 4 && i < words.size(); ++i) fen += (i ? " " : "") + words[i];
    fen += clocks ? " " + words[4] + " " + words[5] : " 0 1";
    if (!game.start(fen) || game.outcome() != GameEnd::None) {
      error = path + ":" + std::to_string(lineNumber) + ": not a playable position: " + line;
      return false;
    }
    read.push_back(fen);
  }
  if (read.empty()) {
    error = "no positions in the openings file " + path;
    return false;
  }
  fens = std::move(read);
  return true;
}

GameStart drawStart(const StartRules& rules, uint64_t seed, uint64_t game) {
  std::mt19937_64 random(mix(mix(seed) ^ game));
  GameStart start;
  int plies = rules.startPositionPlies;
  start.fen = StartPositionFen;
  bool fromOpening = !rules.openings.empty() &&
                     static_cast<double>(below(random, 1u << 20)) >= rules.startPositionShare * (1u << 20);
  if (fromOpening) {
    start.fen = rules.openings[below(random, rules.openings.size())];
    plies = rules.openingPliesMin +
            static_cast<int>(below(random, static_cast<uint64_t>(rules.openingPliesMax - rules.openingPliesMin + 1)));
  }
  // Lines that end the game are drawn again; a position where every line
  // does (rare, near mate) is played with as few random plies as it takes.
  for (int attempt = 0;; ++attempt) {
    ChessGame g;
    g.start(start.fen);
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
