// Writes a game as input for the game fuzz targets, so that real games can
// seed their corpus: encode_game START SEARCH MOVES... > file, where START
// is the index of the start position (fuzz/support/start_positions.cpp),
// SEARCH the search byte and MOVES the game in UCI notation.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/bitboard.h"
#include "board/notation.h"
#include "board/zobrist.h"
#include "movegen/movegen.h"
#include "support/reference_game.h"

namespace {

// The byte that plays m, or -1 when no byte can.
int byteFor(const Position& pos, Move m) {
  const LegalMoves legal(pos);
  int index = 0, reversible = 0;
  for (const ScoredMove& sm : legal) {
    if (sm.move == m) break;
    ++index;
    if (isReversible(pos, sm.move)) ++reversible;
  }
  if (index < 0x80) return index;
  if (isReversible(pos, m) && reversible < 0x70) return 0x80 + reversible;
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: encode_game START SEARCH MOVES... > file\n");
    return 2;
  }
  initBitboards();
  initZobrist();
  initPieceSquare();
  const int start = std::atoi(argv[1]);
  if (start < 0 || start >= FuzzStartCount) {
    std::fprintf(stderr, "start index from 0 to %d\n", FuzzStartCount - 1);
    return 2;
  }
  ReferenceGame game(FuzzStarts[start]);
  std::string bytes{static_cast<char>(start), static_cast<char>(std::atoi(argv[2]))};
  for (int i = 3; i < argc; ++i) {
    Move m = moveFromUci(game.position(), argv[i]);
    int b = m == NoMove ? -1 : byteFor(game.position(), m);
    if (b < 0) {
      std::fprintf(stderr, "move %d, %s, cannot be encoded\n", i - 2, argv[i]);
      return 1;
    }
    bytes += static_cast<char>(b);
    game.play(m);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  return 0;
}
