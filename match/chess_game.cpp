/*
 * Keeps one game's position in step with its history. Starting a game and playing a move both
 * record the new position's key and work out whether a legal move is left, and judging the end
 * reads these stored results. The opening FEN and the move texts rebuild the same position for an
 * engine.
 */
#include "match/chess_game.h"

#include <algorithm>

#include "board/zobrist.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"

const char* gameEndText(GameEnd end) {
  static const char* const names[GameEndCount] = {"not ended", "checkmate",    "stalemate",
                                                  "repetition", "fifty moves", "insufficient material",
                                                  "adjudication", "failure"};
  return names[static_cast<int>(end)];
}

bool ChessGame::start(const std::string& fen, bool chess960) {
  if (!pos_.setFromFen(fen, chess960)) return false;
  states_.clear();
  moveTexts_.clear();
  startFen_ = fen;
  keys_.assign(1, repetitionKey());
  noLegalMove_ = LegalMoves(pos_).size() == 0;
  return true;
}

Move ChessGame::legalMove(const std::string& text) const { return moveFromUci(pos_, text); }

void ChessGame::play(Move m) {
  moveTexts_.push_back(moveToUci(m, pos_.chess960()));
  // The record is added first because doMove is handed a reference to it.
  states_.emplace_back();
  pos_.doMove(m, states_.back());
  keys_.push_back(repetitionKey());
  noLegalMove_ = LegalMoves(pos_).size() == 0;
}

Key ChessGame::repetitionKey() const {
  Key key = pos_.key();
  if (pos_.epSquare() == NoSquare) return key;
  for (const ScoredMove& m : LegalMoves(pos_))
    if (moveKind(m.move) == MoveEnPassant) return key;
  // XOR takes the en-passant square back out of the key, so this position equals one without it.
  return key ^ ZobEnPassant[pos_.epSquare()];
}

// Dead positions that need no search: no pawns, rooks or queens, and at
// most one minor piece on the board, or only bishops all on one colour.
bool ChessGame::insufficientMaterial() const {
  if (pos_.piecesOfType(Pawn) | pos_.piecesOfType(Rook) | pos_.piecesOfType(Queen)) return false;
  Bitboard minors = pos_.piecesOfType(Knight) | pos_.piecesOfType(Bishop);
  if (popCount(minors) <= 1) return true;
  if (pos_.piecesOfType(Knight)) return false;
  Bitboard bishops = pos_.piecesOfType(Bishop);
  // Bishops on c1 and f4 are both on dark squares: the second test holds and the game is drawn.
  return !(bishops & DarkSquares) || !(bishops & ~DarkSquares);
}

GameEnd ChessGame::outcome() const {
  // Tested first, so a mate given on the hundredth halfmove still counts as mate.
  if (noLegalMove_) return pos_.inCheck() ? GameEnd::Checkmate : GameEnd::Stalemate;
  if (insufficientMaterial()) return GameEnd::Material;
  if (pos_.rule50() >= 100) return GameEnd::FiftyMoves;
  // Only positions since the last capture or pawn move can recur.
  int back = std::min<int>(pos_.rule50(), static_cast<int>(keys_.size()) - 1);
  // The count includes the current position, so 3 means two earlier ones. With rule50 at 4 and
  // nine keys, indexes 4 to 8 are compared.
  int seen = 0;
  for (int i = static_cast<int>(keys_.size()) - 1 - back; i < static_cast<int>(keys_.size()); ++i)
    seen += keys_[i] == keys_.back();
  return seen >= 3 ? GameEnd::Repetition : GameEnd::None;
}

std::string ChessGame::positionCommand() const {
  std::string command = "position fen " + startFen_;
  if (!moveTexts_.empty()) command += " moves";
  for (const std::string& m : moveTexts_) command += " " + m;
  return command;
}
