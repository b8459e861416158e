/*
 * Turns move text into a legal move by matching, not by geometry: the text is cut down to a piece
 * type, a target square, an optional origin file or rank and an optional promotion, and these
 * filter the generated legal moves. Castling text takes its own path through castlingMove. Text
 * that does not parse and text that fits no single move both end as NoMove.
 */
#include "datagen/san.h"

#include <cctype>
#include <cstring>

#include "movegen/movegen.h"

namespace {

PieceType pieceOfLetter(char c) {
  const char* letters = "PNBRQK";
  // strchr also matches the terminating zero, so a zero character is turned away first.
  const char* p = c ? std::strchr(letters, c) : nullptr;
  return p ? static_cast<PieceType>(p - letters) + Pawn : NoPieceType;
}

Move castlingMove(const Position& pos, bool kingSide) {
  for (const ScoredMove& sm : LegalMoves(pos))
    if (moveKind(sm.move) == MoveCastling && (fileOf(moveTo(sm.move)) > fileOf(moveFrom(sm.move))) == kingSide)
      return sm.move;
  return NoMove;
}

}  // namespace

Move moveFromSan(const Position& pos, const std::string& text) {
  std::string s = text;
  while (!s.empty() && std::strchr("+#!?", s.back())) s.pop_back();
  if (s == "O-O" || s == "0-0") return castlingMove(pos, true);
  if (s == "O-O-O" || s == "0-0-0") return castlingMove(pos, false);

  PieceType promotion = NoPieceType;
  if (size_t eq = s.find('='); eq != std::string::npos) {
    // Exactly one character may follow the sign: in "e8=Q" eq is 2 and the size 4, while "e8=" is
    // refused.
    if (eq + 2 != s.size()) return NoMove;
    promotion = pieceOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(s[eq + 1]))));
    s.erase(eq);
  } else if (s.size() >= 3 && s[0] >= 'a' && s[0] <= 'h' && pieceOfLetter(s.back()) > Pawn) {
    promotion = pieceOfLetter(s.back());
    s.pop_back();
  }
  if (promotion != NoPieceType && (promotion == Pawn || promotion == King)) return NoMove;

  PieceType type = Pawn;
  if (!s.empty() && pieceOfLetter(s[0]) > Pawn) {
    type = pieceOfLetter(s[0]);
    s.erase(0, 1);
  }
  std::string squares;
  for (char c : s)
    if (c != 'x' && c != '-' && c != ':') squares += c;
  if (squares.size() < 2 || squares.size() > 4) return NoMove;
  char toFile = squares[squares.size() - 2], toRank = squares.back();
  if (toFile < 'a' || toFile > 'h' || toRank < '1' || toRank > '8') return NoMove;
  Square to = makeSquare(toFile - 'a', toRank - '1');
  int fromFile = -1, fromRank = -1;
  // What precedes the target is the origin: "Ng1-f3" has become "g1f3" here, so g and 1 are read;
  // a second file or rank is refused.
  for (size_t i = 0; i + 2 < squares.size(); ++i) {
    char c = squares[i];
    if (c >= 'a' && c <= 'h' && fromFile < 0)
      fromFile = c - 'a';
    else if (c >= '1' && c <= '8' && fromRank < 0)
      fromRank = c - '1';
    else
      return NoMove;
  }

  Move found = NoMove;
  for (const ScoredMove& sm : LegalMoves(pos)) {
    Move m = sm.move;
    Square from = moveFrom(m);
    if (moveKind(m) == MoveCastling || moveTo(m) != to || typeOf(pos.pieceOn(from)) != type) continue;
    if ((fromFile >= 0 && fileOf(from) != fromFile) || (fromRank >= 0 && rankOf(from) != fromRank)) continue;
    PieceType promoted = moveKind(m) == MovePromotion ? promotionType(m) : NoPieceType;
    // This works both ways: "e8" without a piece fits no promotion, and "e4=Q" fits no plain pawn
    // move.
    if (promoted != promotion) continue;
    if (found != NoMove) return NoMove;  // ambiguous
    found = m;
  }
  return found;
}
