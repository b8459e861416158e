// Static evaluation for the side to move, with the king-danger margin that
// the search reads.
#pragma once

#include "board/position.h"
#include "eval/eval_tables.h"

// `tables` must be allocated; they belong to the calling thread.
Value evaluate(const Position& pos, EvalTables& tables, Value& margin);
