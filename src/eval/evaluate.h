// Static evaluation for the side to move, with the king-danger margin that
// the search reads.
#pragma once

#include "board/position.h"

Value evaluate(const Position& pos, Value& margin);
