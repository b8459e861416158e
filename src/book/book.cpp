#include "book/book.h"

#include "book/opening_book.h"

// The book is the engine's: the open file and the random sequence carry
// over from search to search.
Move probeOpeningBook(OpeningBook& book, const Position& pos, const BookOptions& options,
                      std::string& problem) {
  problem.clear();
  if (!options.ownBook) return NoMove;

  if (options.bookFile != book.openedPath()) book.openFile(options.bookFile);
  const Move m = book.bookMove(pos, options.bestBookMove);
  problem = book.takeFailure();
  return m;
}
