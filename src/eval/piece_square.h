// The evaluation's piece-square values: what each piece is worth on each
// square, material included. The board keeps their running sum.
#pragma once

#include "board/piece_square.h"

// Fills PieceSquareScore; once at start-up, before any position is set up.
void initPieceSquare();
