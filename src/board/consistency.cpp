// The debug builds' check that every incremental field of a position agrees
// with the board: the assertions call it where a position is set up or
// copied, and where a search starts from one.
#include "board/position.h"

bool Position::isConsistent() const {
  if (pieces() != (pieces(White) | pieces(Black)) || (pieces(White) & pieces(Black))) return false;
  for (Square s = 0; s < 64; ++s) {
    const Piece p = board_[s];
    if (p == NoPiece) {
      if (pieces() & SquareMask[s]) return false;
      continue;
    }
    const Color c = colorOf(p);
    const PieceType t = typeOf(p);
    if (!(pieces(c, t) & SquareMask[s])) return false;
    if (listIndex_[s] < 0 || listIndex_[s] >= pieceCount_[c][t] || pieceList_[c][t][listIndex_[s]] != s)
      return false;
  }
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= King; ++t)
      if (pieceCount_[c][t] != popCount(pieces(c, t))) return false;
  if (pieceCount_[White][King] != 1 || pieceCount_[Black][King] != 1) return false;

  const Color us = sideToMove_, them = us ^ 1;
  const PositionState& st = *st_;
  return st.key == computeKey() && st.pawnKey == computePawnKey() &&
         st.materialKey == computeMaterialKey() && st.psqScore == computePsqScore() &&
         st.nonPawnMaterial[White] == computeNonPawnMaterial(White) &&
         st.nonPawnMaterial[Black] == computeNonPawnMaterial(Black) &&
         st.checkers == (attackersTo(kingSquare(us)) & pieces(them)) &&
         !(attackersTo(kingSquare(them)) & pieces(us));
}
