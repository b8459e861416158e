// The search below the horizon: stand pat, then captures and promotions
// (quiet checks on the first level, all evasions in check).
#pragma once

#include "board/position.h"
#include "search/plystate.h"
#include "search/node_rules.h"

struct ThreadSlot;

template <NodeKind Kind>
Value quiescence(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth);

// Whether a quiet check x may be worth searching though it stands below beta.
bool usefulCheck(const Position& pos, Move x, Value futilityBase, Value beta);
bool hasNoLegalMove(const Position& pos);
