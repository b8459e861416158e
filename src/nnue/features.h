// The net's inputs in the board's own types: format::featureIndex for a
// Piece, and what a move changes, as the evaluator records it.
#pragma once

#include "board/types.h"
#include "nnue/net_format.h"

namespace nnue {

// The input of piece p on s for `perspective`, whose own king is on ownKing.
inline int featureIndex(const format::Shape& shape, Color perspective, Square ownKing, Piece p,
                        Square s) {
  return format::featureIndex(shape, perspective, ownKing, colorOf(p), typeOf(p) - Pawn, s);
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
