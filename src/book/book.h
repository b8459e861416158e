// Opening book probing for the search driver.
#pragma once

#include <string>

#include "board/position.h"
#include "book/opening_book.h"

// The book options; the defaults are those of the UCI options.
struct BookOptions {
  bool ownBook = true;                // "OwnBook"
  std::string bookFile = "book.bin";  // "Book File"
  bool bestBookMove = false;          // "Best Book Move"

  bool operator==(const BookOptions&) const = default;
};

// The book move for a search start: NoMove unless ownBook is set and the
// book file holds a legal move for the position (chosen at random by
// weight, or the heaviest with bestBookMove). A book that could not be read
// is refused, and `problem` says so (it is empty otherwise).
Move probeOpeningBook(OpeningBook& book, const Position& pos, const BookOptions& options,
                      std::string& problem);
