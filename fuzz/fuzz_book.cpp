// libFuzzer target for the book reader: arbitrary bytes become a book file,
// which is opened and probed in a few positions. Nothing may read out of
// bounds, and every move that comes back must be legal.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "board/position.h"
#include "board/zobrist.h"
#include "book/opening_book.h"
#include "book/polyglot_key.h"
#include "movegen/movegen.h"
#include "shell/startup.h"

namespace {

std::string BookPath;

// Positions whose keys the fuzzer can learn from the comparisons: the start,
// one with en passant, one with castling and one with promotions.
const char* const Fens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r1bqkb1r/1ppp1ppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 2 5",
    "nn5r/1P4P1/8/8/8/8/8/K1k5 w - - 0 1",
    "4k3/8/8/8/8/8/3PP3/r3K3 w - - 0 1",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initProgramTables();
  char path[] = "/tmp/kestrun-fuzz-book-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) std::abort();
  close(fd);
  BookPath = path;
  std::atexit([] { std::remove(BookPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(BookPath.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  OpeningBook book(static_cast<int>(size % 97));
  book.openFile(BookPath);
  if (book.entryCount() != static_cast<int>(size / 16)) std::abort();

  for (const char* fen : Fens) {
    Position pos;
    if (!pos.setFromFen(fen, false)) std::abort();
    for (bool best : {true, false}) {
      Move m = book.bookMove(pos, best);
      if (m != NoMove && !LegalMoves(pos).contains(m)) std::abort();
    }
  }
  return 0;
}
