#include "book/book.h"

#include "book/opening_book.h"
#include "shell/options.h"

Move probeOpeningBook(const Position& pos) {
  // Created at the first search start and kept: the open file and the random
  // sequence carry over from search to search.
  static OpeningBook book;

  if (!Options["OwnBook"].boolValue()) return NoMove;

  std::string name = Options["Book File"].textValue();
  if (name != book.openedPath()) book.openFile(name);
  return book.bookMove(pos, Options["Best Book Move"].boolValue());
}
