/*
 * Checks that a position's redundant data agree with one another and that two positions match,
 * reporting the first problem as text and an empty string when there is none. boardProblem runs
 * pieceProblem first, over bitboards, squares and piece lists, and goes on to stateProblem only if
 * that finds nothing, because the state checks rely on sound pieces and one king a side.
 * boardDifference compares two boards through their FENs, keys, counters and castling files.
 */
#include "support/board_checks.h"

#include <sstream>

namespace {

std::string hex(Key k) {
  std::ostringstream out;
  out << std::hex << k;
  return out.str();
}

std::string pieceProblem(const Position& pos) {
  // The two colours must cover the occupied squares between them and share none.
  if (pos.pieces() != (pos.pieces(White) | pos.pieces(Black)) || (pos.pieces(White) & pos.pieces(Black)))
    return "colour bitboards do not add up to the occupied squares";
  // Index 0 of the type bitboards doubles as the set of all pieces, so it is not expected to be
  // empty as index 7 is.
  if (pos.piecesOfType(NoPieceType) != pos.pieces()) return "type bitboard 0 is not the occupancy";
  if (pos.piecesOfType(7)) return "type bitboard 7 is not empty";
  for (Square s = 0; s < 64; ++s) {
    Piece p = pos.pieceOn(s);
    bool occupied = pos.pieces() & SquareMask[s];
    if (p == NoPiece) {
      if (occupied) return "square " + squareText(s) + " is empty but occupied in the bitboards";
      continue;
    }
    PieceType t = typeOf(p);
    // The type is checked before it is used below to pick a bitboard and a piece list.
    if (t < Pawn || t > King || p > BlackKing) return "square " + squareText(s) + " holds code " + std::to_string(p);
    if (!(pos.pieces(colorOf(p), t) & SquareMask[s]))
      return "the piece on " + squareText(s) + " is missing from its bitboards";
    int slot = pos.listIndex(s);
    // listIndex and pieceList must be inverses: the slot stored for a square has to hold that same
    // square. The bounds come first so that a stale slot is not used as an index.
    if (slot < 0 || slot >= pos.pieceCount(colorOf(p), t) || pos.pieceList(colorOf(p), t)[slot] != s)
      return "the piece on " + squareText(s) + " is not in its list slot";
  }
  for (Color c = White; c <= Black; ++c)
    for (PieceType t = Pawn; t <= King; ++t) {
      int n = pos.pieceCount(c, t);
      if (n != popCount(pos.pieces(c, t)))
        return "piece count " + std::to_string(n) + " of colour " + std::to_string(c) + " type " +
               std::to_string(t) + " differs from its bitboard";
      // Slots from the count up to 15 must hold NoSquare: with 2 knights, slots 2 to 15 are looked
      // at.
      for (int i = n; i < 16; ++i)
        if (pos.pieceList(c, t)[i] != NoSquare) return "a piece list slot past the count is used";
    }
  // stateProblem asks for both king squares, so this has to hold before it runs.
  if (pos.pieceCount(White, King) != 1 || pos.pieceCount(Black, King) != 1)
    return "not one king a side";
  if ((pos.pieces(White, Pawn) | pos.pieces(Black, Pawn)) & (RankMask[Rank1] | RankMask[Rank8]))
    return "a pawn on a back rank";
  return "";
}

std::string stateProblem(const Position& pos) {
  const PositionState& st = *pos.state();
  Color us = pos.sideToMove(), them = us ^ 1;
  // The stored keys, scores and material are compared with values computed afresh from the board,
  // so a slip in keeping them up to date shows here.
  if (st.key != pos.computeKey()) return "key " + hex(st.key) + " but from scratch " + hex(pos.computeKey());
  if (st.pawnKey != pos.computePawnKey()) return "pawn key differs from its value from scratch";
  if (st.materialKey != pos.computeMaterialKey()) return "material key differs from its value from scratch";
  if (st.psqScore != pos.computePsqScore()) return "piece-square score differs from its value from scratch";
  for (Color c = White; c <= Black; ++c)
    if (st.nonPawnMaterial[c] != pos.computeNonPawnMaterial(c))
      return "non-pawn material differs from its value from scratch";
  // Checkers are the enemy pieces attacking the king of the side to move; the test further down is
  // for the other king, which no legal move leaves attacked.
  if (st.checkers != (pos.attackersTo(pos.kingSquare(us)) & pos.pieces(them)))
    return "checkers differ from the attackers of the king";
  if (st.pinned != pos.pinnedPieces(us)) return "pinned pieces differ from their value from scratch";
  if (st.lastMoverKingSquare != pos.kingSquare(them)) return "last mover's king square is stale";
  if (pos.attackersTo(pos.kingSquare(them)) & pos.pieces(us)) return "the side that just moved is in check";
  if (st.rule50 < 0) return "negative fifty-move counter";
  if (pos.gamePly() < 0) return "negative game ply";
  for (Color c = White; c <= Black; ++c) {
    // The king's home is built from the position's own king file, not the e-file, so Chess960
    // set-ups pass too.
    Square king = makeSquare(pos.kingFile(), c == White ? Rank1 : Rank8);
    for (bool kingSide : {true, false}) {
      CastlingRights right = kingSide ? shortRight(c) : longRight(c);
      // Without the right, king and rook may stand anywhere.
      if (!(st.castling & right)) continue;
      if (pos.pieceOn(king) != makePiece(c, King) ||
          pos.pieceOn(pos.castlingRookSquare(c, kingSide)) != makePiece(c, Rook))
        return "a castling right without its king or rook at home";
    }
  }
  if (st.castling & ~AllCastling) return "castling rights out of range";
  if (st.epSquare != NoSquare) {
    Square ep = st.epSquare;
    // With White to move, a target on e6 needs e6 empty and a black pawn on e5. The range is
    // tested first because the later tests use the square to look at the board, and the message
    // prints a plain number since the square may be off it.
    if (ep < 0 || ep > 63 || rankOf(ep) != (us == White ? Rank6 : Rank3) || !pos.isEmpty(ep) ||
        pos.pieceOn(ep - pawnPush(us)) != makePiece(them, Pawn))
      return "en-passant square " + std::to_string(ep) + " not behind a pawn that just moved";
  }
  return "";
}

}  // namespace

std::string boardProblem(const Position& pos) {
  std::string problem = pieceProblem(pos);
  if (problem.empty()) problem = stateProblem(pos);
  // The FEN is added once here, so the checks above need only name the fault.
  return problem.empty() ? "" : problem + " in " + pos.toFen();
}

std::string boardDifference(const Position& expected, const Position& actual) {
  // Compared first, as the two FENs tell a reader more than a pair of differing keys.
  if (expected.toFen() != actual.toFen())
    return "board " + actual.toFen() + " where " + expected.toFen() + " was expected";
  if (expected.key() != actual.key())
    return "key " + hex(actual.key()) + " where " + hex(expected.key()) + " was expected";
  if (expected.rule50() != actual.rule50())
    return "fifty-move counter " + std::to_string(actual.rule50()) + " where " +
           std::to_string(expected.rule50()) + " was expected";
  if (expected.gamePly() != actual.gamePly())
    return "game ply " + std::to_string(actual.gamePly()) + " where " +
           std::to_string(expected.gamePly()) + " was expected";
  // Only the files of rights still held take part in a game.
  CastlingRights rights = expected.castling();
  // If White's short right is the only one held, the king file and short rook file are compared,
  // and the long rook files may differ.
  bool shortRights = rights & (WhiteShort | BlackShort), longRights = rights & (WhiteLong | BlackLong);
  if ((rights && expected.kingFile() != actual.kingFile()) ||
      (shortRights && expected.shortRookFile() != actual.shortRookFile()) ||
      (longRights && expected.longRookFile() != actual.longRookFile()))
    return "other castling files in " + actual.toFen();
  return "";
}
