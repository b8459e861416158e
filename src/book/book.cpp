#include "book/book.h"

// Placeholder until the Polyglot book lands.
Move probeOpeningBook(const Position&) { return NoMove; }
