// Setting a board up from any text.
#pragma once

#include <string>

// Empty when setFromFen treats the text as it must. Rejected text prints
// "Error in FEN string: " and the text and leaves the board as it was.
// Accepted text prints nothing and gives a consistent board, square for
// square the one its placement field describes (eight ranks of eight
// squares), its en-passant field "-" or a square and its counters whole
// numbers of zero or more; the FEN printed back (with
// the counters) parses to the same board and prints the same FEN; and every
// legal move, made and unmade, keeps every state field right.
std::string checkFen(const std::string& text, bool chess960);
