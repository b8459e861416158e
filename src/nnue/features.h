// The net's inputs: one feature per (piece colour, piece type, square) seen
// from each side, so that both sides' accumulators read the board as if they
// played White and a position and its colour mirror evaluate alike.
#pragma once

#include "board/types.h"

namespace nnue {

// The own pieces first, then the opponent's; the squares from the
// perspective's own back rank.
constexpr int featureIndex(Color perspective, Piece p, Square s) {
  return (colorOf(p) == perspective ? 0 : 384) + (typeOf(p) - Pawn) * 64 +
         (perspective == White ? s : s ^ 56);
}

// What a move does to one piece: it leaves `from` and arrives on `to`;
// NoSquare for a piece captured (no `to`) or a piece a promotion makes (no
// `from`). A move changes at most three pieces.
struct DirtyPiece {
  Piece piece;
  Square from;
  Square to;
};

constexpr int MaxDirtyPieces = 3;

}  // namespace nnue
