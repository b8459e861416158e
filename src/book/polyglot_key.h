// The Polyglot book key of a position: a hash built from a fixed published
// table, so that any Polyglot book file can be looked up.
#pragma once

#include "board/types.h"

class Position;

extern const Key PolyglotRandom[781];

Key polyglotKey(const Position& pos);
