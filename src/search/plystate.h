// One record per ply of a thread's search stack. A node reads and writes the
// records two plies up and two plies down, so the stack keeps spare records
// on both sides.
#pragma once

#include "board/types.h"

struct PlyState {
  Move* pv;  // where a PV node writes its line for the parent; null when unwanted
  int ply;
  Move currentMove;
  // The piece and destination of the move this ply has made, as the
  // continuation histories of the plies below read it; NoPiece after a null
  // move and before the root.
  Piece movedPiece = NoPiece;
  Square movedTo = 0;
  Move mateKiller;
  Move excludedMove;  // a move, or a whole piece type (pieceTypeExclusion)
  Move killers[2];
  Depth reduction;
  Value eval;
  Value evalMargin;
  bool skipNullMove;
  bool threatFlag;
  // The double singular extensions on the path to this node: bounded, lest
  // a line of forced moves extend without end.
  int doubleExtensions;
};

// Excludes every move of piece type pt; the pawn code equals NullMove.
constexpr Move pieceTypeExclusion(PieceType pt) { return NullMove << (pt - 1); }

// Two spare records before the root's and enough after ply MaxPly + 1.
constexpr int SearchStackSize = MaxPly + 10;
constexpr int RootStackIndex = 2;
