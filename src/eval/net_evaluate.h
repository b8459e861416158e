// The learned evaluation as the search uses it: the net's value in the
// search's units, except where the hand-written endgame knowledge is exact
// or close to it. A specialised endgame function that gives a value (the
// KPK bitbase's verdict among them) decides alone, and a specialised
// scaling function scales the net's value as it scales the hand-written
// one. Draws by the rules the search finds before it evaluates.
#pragma once

#include "board/position.h"
#include "eval/eval_tables.h"
#include "nnue/evaluator.h"

// For the side to move; margin is 0 (the net has no king-danger margin).
// `net` stands for pos (its pushes and pops followed every move).
Value evaluateWithNet(const Position &pos, EvalTables &tables, nnue::Evaluator &net, Value &margin);

// The net's centipawns in the search's units, clamped below the known-win
// values and rounded to the hand-written evaluation's grain of 8.
Value netValueToSearch(int centipawns);
