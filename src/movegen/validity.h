// The questions about a position whose answers need its move list: whether
// an arbitrary move word is a legal move there, mate, and the draws by rule
// (the fifty-move rule gives way to a mate).
#pragma once

#include "board/position.h"

// Whether a move word from anywhere (the transposition table, a killer
// slot, a colliding key) is a legal move of the position: the search plays
// what passes.
bool isLegalMove(const Position& pos, Move m);
bool isMate(const Position& pos);
// Material no one can mate with, fifty moves without a capture or pawn move
// (unless mated), or a position repeated since the last null move.
bool isDraw(const Position& pos);
