// What every board must satisfy, however it was reached: set up from FEN,
// made move by move, or left by a search.
#pragma once

#include <string>

#include "board/position.h"

// Empty when the board is consistent: one king a side, mailbox, bitboards
// and piece lists agreeing, every incremental state field equal to its
// value computed from scratch, the side that just moved not in check, no
// pawn on a back rank, castling rights with their king and rook at home,
// an en-passant square only behind a pawn that just moved two squares.
std::string boardProblem(const Position& pos);

// Empty when both boards are the same: key, FEN, fifty-move counter, game
// ply and the castling rook files (which neither the key nor the FEN of a
// standard game shows).
std::string boardDifference(const Position& expected, const Position& actual);
