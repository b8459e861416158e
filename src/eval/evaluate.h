// Static evaluation for the side to move, with the king-danger margin that
// the search reads.
#pragma once

#include "board/position.h"

Value evaluate(const Position& pos, Value& margin);

// Per-thread material and pawn tables: allocated zero-filled on first call
// for a thread id (0..31). Prints "Failed to allocate <n> bytes for hash
// table." on standard error and exits with code 1 when memory is short.
void allocateEvalTables(int threadId);

// Cache hints for the pawn and material entries the next evaluation of a
// thread will read; changes nothing.
void prefetchEvalEntries(int threadId, Key pawnKey, Key materialKey);
