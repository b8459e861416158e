// Opening book probing for the search driver.
#pragma once

#include "board/position.h"

// The book move for a search start: NoMove unless "OwnBook" is true and the
// book named by "Book File" holds a legal move for the position (chosen at
// random by weight, or the heaviest with "Best Book Move").
Move probeOpeningBook(const Position& pos);
