// The score each piece brings on each square, its value included, that the
// board sums move by move into PositionState::psqScore. The numbers are
// the evaluation's: it fills the table at start-up (initPieceSquare). The
// board only adds entries up, so it needs no evaluation code to do so.
#pragma once

#include "board/types.h"

// [piece][square]; Black rows are negated mirrors of White's.
extern Score PieceSquareScore[16][64];
