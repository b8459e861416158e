// Check information of a node, computed once before its moves are tried.
#pragma once

#include "board/position.h"

struct CheckContext {
  explicit CheckContext(const Position& pos);

  Bitboard dcCandidates;
  Bitboard checkSquares[8];
  Square kingSquare;
};
