// The move loop of a node shared between threads.
#pragma once

#include "board/position.h"
#include "search/plystate.h"
#include "search/node_rules.h"

struct ThreadSlot;

// Run by every thread working at the split point ss->splitPoint, on its own
// copy of the position and of the ply records around the node. Takes moves
// from the split point's picker until none is left or one cuts off, and
// writes every result into the split point.
template <NodeKind Kind>
Value searchSplitPoint(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta,
                       Depth depth);
