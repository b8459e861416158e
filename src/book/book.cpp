#include "book/book.h"

#include "book/opening_book.h"

Move probeOpeningBook(const Position& pos, const BookOptions& options) {
  // Created at the first search start and kept: the open file and the random
  // sequence carry over from search to search.
  static OpeningBook book;

  if (!options.ownBook) return NoMove;

  if (options.bookFile != book.openedPath()) book.openFile(options.bookFile);
  return book.bookMove(pos, options.bestBookMove);
}
