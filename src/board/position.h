// The board: mailbox, bitboards and piece lists, with a chain of per-ply
// state records that making a move pushes and unmaking pops.
#pragma once

#include <string>

#include "board/bitboard.h"
#include "board/types.h"

struct CheckContext;

struct PositionState {
  // Copied forward by doMove, then updated.
  Key pawnKey = 0;
  Key materialKey = 0;
  CastlingRights castling = 0;
  int rule50 = 0;
  int pliesFromNull = 0;
  Square epSquare = NoSquare;
  Score psqScore = 0;
  Value nonPawnMaterial[2] = {0, 0};
  Bitboard kingTrail[2] = {0, 0};
  // Set anew by every move.
  PieceType capturedType = NoPieceType;
  Key key = 0;
  Bitboard checkers = 0;
  Square lastMoverKingSquare = NoSquare;
  Bitboard pinned = 0;
  Move lastMove = NoMove;
  PositionState* previous = nullptr;
};

class Position {
 public:
  Position() { clear(); }
  // Copies must go through copyPosition, which re-points the state chain.
  Position(const Position&) = delete;
  Position& operator=(const Position&) = delete;

  void clear();
  // Sets the position up from FEN. Malformed or unplayable text returns
  // false, leaves the position exactly as it was and says in `problem`, when
  // given, what is wrong and in which field; the caller tells the user.
  bool setFromFen(const std::string& fen, bool chess960, std::string* problem = nullptr);
  std::string toFen() const;
  std::string diagram() const;  // the text that "d" prints
  void flip();
  void copyPosition(const Position& source);

  // Every incremental field (bitboards, lists, keys, scores, checkers)
  // agrees with the board, and the side that just moved is not in check:
  // for assertions, as it recomputes all of them.
  [[nodiscard]] bool isConsistent() const;

  Key computeKey() const;
  Key computePawnKey() const;
  Key computeMaterialKey() const;
  Score computePsqScore() const;
  Value computeNonPawnMaterial(Color c) const;

  // Attack queries.
  Bitboard attackersTo(Square s, Bitboard occupied) const;
  Bitboard attackersTo(Square s) const { return attackersTo(s, pieces()); }
  Bitboard attacksFrom(Piece p, Square s, Bitboard occupied) const;
  Bitboard pinnedPieces(Color c) const;
  Bitboard discoveredCheckCandidates(Color c) const;

  // Making and unmaking moves. doMove takes a legal move of the position
  // (givesCheck: whether it checks, as ci computed it); undoMove takes the
  // move the last doMove made, undoNullMove follows doNullMove. The debug
  // builds assert all of it.
  void doMove(Move m, PositionState& newState, const CheckContext& ci, bool givesCheck);
  void doMove(Move m, PositionState& newState);
  void undoMove(Move m);
  // The key after an ordinary move or capture, cheaply and ahead of doMove,
  // to start loading the move's transposition entry early. Castling-right
  // and en-passant changes made by the move are left out.
  Key keyAfter(Move m) const;
  void doNullMove(PositionState& newState);
  void undoNullMove();

  // Check and legality.
  bool givesCheck(Move m, const CheckContext& ci) const;
  bool isLegal(Move m) const;
  bool isLegalEvasion(Move m) const;
  bool moveAttacksSquare(Move m, Square s) const;

  // Static exchange: what m wins on to(m) when both sides go on capturing
  // there with their least valuable piece. seeSign has the sign of see and
  // skips the exchange, answering 1, when the victim is worth at least the
  // mover. seeGe answers see(m) >= threshold, settling most moves from the
  // victim and the mover alone; castling wins nothing.
  // Move validity, mate and draws need the move list: movegen/validity.h.
  Value see(Move m) const;
  Value seeSign(Move m) const;
  bool seeGe(Move m, Value threshold) const;

  // Read access.
  Piece pieceOn(Square s) const { return board_[s]; }
  bool isEmpty(Square s) const { return board_[s] == NoPiece; }
  Bitboard pieces() const { return typeBits_[0]; }
  Bitboard pieces(Color c) const { return colorBits_[c]; }
  Bitboard piecesOfType(PieceType pt) const { return typeBits_[pt]; }
  Bitboard piecesOfType(PieceType a, PieceType b) const { return typeBits_[a] | typeBits_[b]; }
  Bitboard pieces(Color c, PieceType pt) const { return colorBits_[c] & typeBits_[pt]; }
  Bitboard pieces(Color c, PieceType a, PieceType b) const {
    return colorBits_[c] & (typeBits_[a] | typeBits_[b]);
  }
  int pieceCount(Color c, PieceType pt) const { return pieceCount_[c][pt]; }
  const Square* pieceList(Color c, PieceType pt) const { return pieceList_[c][pt]; }
  int listIndex(Square s) const { return listIndex_[s]; }
  Square kingSquare(Color c) const { return pieceList_[c][King][0]; }
  Color sideToMove() const { return sideToMove_; }
  const PositionState* state() const { return st_; }
  PositionState* state() { return st_; }
  Key key() const { return st_->key; }
  Key pawnKey() const { return st_->pawnKey; }
  Key materialKey() const { return st_->materialKey; }
  Bitboard checkers() const { return st_->checkers; }
  bool inCheck() const { return st_->checkers != 0; }
  Bitboard pinned() const { return st_->pinned; }
  Square epSquare() const { return st_->epSquare; }
  CastlingRights castling() const { return st_->castling; }
  Value nonPawnMaterial(Color c) const { return st_->nonPawnMaterial[c]; }
  Score psqScore() const { return st_->psqScore; }
  int rule50() const { return st_->rule50; }
  PieceType capturedType() const { return st_->capturedType; }
  int castlingKeep(Square s) const { return castlingKeep_[s]; }
  File kingFile() const { return kingFile_; }
  File shortRookFile() const { return shortRookFile_; }
  File longRookFile() const { return longRookFile_; }
  // Back-rank square of colour c's castling rook on the given side.
  Square castlingRookSquare(Color c, bool kingSide) const {
    return makeSquare(kingSide ? shortRookFile_ : longRookFile_, c == White ? Rank1 : Rank8);
  }
  bool chess960() const { return chess960_; }
  int gamePly() const { return gamePly_; }
  void setGamePly(int ply) { gamePly_ = ply; }

  Piece movedPiece(Move m) const { return board_[moveFrom(m)]; }
  // A capture: the destination holds a piece (castling excluded) or en passant.
  bool isCapture(Move m) const {
    return (!isEmpty(moveTo(m)) && moveKind(m) != MoveCastling) || moveKind(m) == MoveEnPassant;
  }
  bool isCaptureOrPromotion(Move m) const {
    return isCapture(m) || moveKind(m) == MovePromotion;
  }
  bool pawnOnSeventh(Color c) const {
    return pieces(c, Pawn) & RankMask[c == White ? Rank7 : Rank2];
  }
  bool pawnIsPassed(Color c, Square s) const {
    return !(pieces(c ^ 1, Pawn) & PassedPawnSpan[c][s]);
  }

 private:
  void putPiece(Piece p, Square s);
  bool setCastlingRight(char ch);
  void initCastlingMasks();
  void computeState();
  std::string parseFen(const std::string& fen, bool chess960);
  std::string unplayableReason() const;
  void removeFromList(Color c, PieceType pt, Square s);
  void addToList(Color c, PieceType pt, Square s);
  void doCastling(Move m, PositionState& st, Key k);
  void undoCastling(Move m);

  Piece board_[64];
  Bitboard typeBits_[8];
  Bitboard colorBits_[2];
  int pieceCount_[2][8];
  Square pieceList_[2][8][16];
  int listIndex_[64];
  Color sideToMove_;
  int castlingKeep_[64];
  PositionState startState_;
  File kingFile_;
  File shortRookFile_;
  File longRookFile_;
  bool chess960_;
  int gamePly_;
  PositionState* st_;
};

// Piece letters of FEN and board printing: index by piece code, ' ' and '.'
// for empty light and dark squares.
char pieceLetter(Piece p);
