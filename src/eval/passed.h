// Terms that need the full attack information: passed pawns, the pawn race
// when one side has no pieces, and space.
#pragma once

#include "board/position.h"
#include "eval/eval_scratch.h"

// From us's point of view, weighted.
Score evaluatePassedPawns(const Position& pos, const EvalScratch& ei, Color us);
// From White's point of view, endgame half only.
Score evaluateUnstoppablePawns(const Position& pos, const EvalScratch& ei);
// Safe squares behind the own pawns in the centre, unweighted.
int spaceCount(const Position& pos, const EvalScratch& ei, Color us);
