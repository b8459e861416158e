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

// format::featureIndex for one perspective with its king's part worked out
// once: the rows of a king bucket, and the square's flip for the side and
// the mirror. Valid for every king square of that bucket and side.
class PerspectiveInputs {
 public:
  PerspectiveInputs(const format::Shape& shape, Color perspective, Square ownKing)
      : base_(format::kingBucket(shape, perspective, ownKing) * format::InputsPerBucket),
        flip_((perspective == White ? 0 : 56) ^
              (format::mirrored(shape, perspective, ownKing) ? 7 : 0)),
        perspective_(perspective) {}
  int index(Color c, int type, Square s) const {
    return base_ + (c == perspective_ ? 0 : 384) + type * 64 + (s ^ flip_);
  }
  int index(Piece p, Square s) const { return index(colorOf(p), typeOf(p) - Pawn, s); }

 private:
  int base_;
  int flip_;
  Color perspective_;
};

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
