#include "support/fen_check.h"

#include <sstream>

#include "board/check.h"
#include "movegen/movegen.h"
#include "support/board_checks.h"

namespace {

// The board before a set-up that must fail: not the start position, with
// an en-passant square, counters and castling rights.
constexpr const char* EarlierFen =
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 3 7";

Piece pieceOfLetter(char ch) {
  const std::string letters = "PNBRQKpnbrqk";
  size_t i = letters.find(ch);
  if (i == std::string::npos) return NoPiece;
  return makePiece(i < 6 ? White : Black, static_cast<PieceType>(i % 6 + 1));
}

// The board the placement field (the text up to the first space) describes
// when read as standard FEN: eight ranks from the eighth down, each of eight
// squares from file a, separated by '/'. False when a rank has more or
// fewer than eight squares, there are more or fewer than eight ranks, or it
// holds anything but piece letters and digits 1 to 8.
bool describedBoard(const std::string& text, Piece board[64]) {
  for (Square s = 0; s < 64; ++s) board[s] = NoPiece;
  int rank = Rank8, file = 0;
  for (char ch : text) {
    if (ch == ' ') break;
    if (ch == '/') {
      if (file != 8 || --rank < Rank1) return false;
      file = 0;
    } else if (ch >= '1' && ch <= '8') {
      file += ch - '0';
    } else if (Piece p = pieceOfLetter(ch); p != NoPiece) {
      if (file >= 8) return false;
      board[makeSquare(file++, rank)] = p;
    } else {
      return false;
    }
    if (file > 8) return false;
  }
  return rank == Rank1 && file == 8;
}

bool isCount(const std::string& field) {
  return !field.empty() && field.find_first_not_of("0123456789") == std::string::npos;
}

// The fields after the placement, as a FEN writes them: an en-passant field
// that is "-" or a square, then counts of zero or more; each may be left
// out from the right, and what follows them is not read.
std::string fieldsProblem(const std::string& text) {
  std::istringstream in(text);
  std::string field[6];
  for (std::string& f : field) in >> f;
  const std::string& ep = field[3];
  if (!ep.empty() && ep != "-" &&
      (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8'))
    return "accepted with the en-passant field " + ep;
  for (int i = 4; i < 6; ++i)
    if (!field[i].empty() && !isCount(field[i])) return "accepted with the counter " + field[i];
  return "";
}

// Spaces before the placement separate nothing, as between the fields.
std::string placementProblem(const std::string& text, const Position& pos) {
  Piece board[64];
  const size_t start = text.find_first_not_of(' ');
  if (!describedBoard(start == std::string::npos ? "" : text.substr(start), board))
    return "accepted, though its placement field describes no board, as " + pos.toFen();
  for (Square s = 0; s < 64; ++s)
    if (board[s] != pos.pieceOn(s))
      return "accepted as " + pos.toFen() + ", which differs from its placement field on " +
             squareText(s);
  return "";
}

std::string roundTripProblem(const Position& pos) {
  const std::string fen = pos.toFen();
  const std::string full =
      fen + " " + std::to_string(pos.rule50()) + " " + std::to_string(pos.gamePly() / 2 + 1);
  Position back;
  if (!back.setFromFen(full, pos.chess960())) {
    return "its own FEN " + full + " is rejected";
  }
  // A FEN without a move number leaves the game ply 0 with either side to
  // move, which no move number writes.
  if (pos.gamePly() % 2 != pos.sideToMove()) back.setGamePly(pos.gamePly());
  std::string problem = boardDifference(pos, back);
  if (problem.empty() && back.toFen() != fen) problem = "prints " + back.toFen();
  return problem.empty() ? "" : "its own FEN " + full + " parses to another board: " + problem;
}

std::string moveProblem(Position& pos) {
  const std::string fen = pos.toFen();
  const Key key = pos.key();
  const int rule50 = pos.rule50();
  const LegalMoves legal(pos);
  for (const ScoredMove& sm : legal) {
    const Move m = sm.move;
    const std::string text = squareText(moveFrom(m)) + squareText(moveTo(m));
    CheckContext ci(pos);
    const bool check = pos.givesCheck(m, ci);
    PositionState st;
    pos.doMove(m, st, ci, check);
    std::string problem = boardProblem(pos);
    if (problem.empty() && check != pos.inCheck())
      problem = check ? "givesCheck, but no check follows" : "a check that givesCheck missed";
    pos.undoMove(m);
    if (!problem.empty()) return "after move " + text + ": " + problem;
    if (pos.toFen() != fen || pos.key() != key || pos.rule50() != rule50)
      return "move " + text + " made and unmade leaves " + pos.toFen();
  }
  return "";
}

}  // namespace

std::string checkFen(const std::string& text, bool chess960) {
  Position pos, earlier;
  pos.setFromFen(EarlierFen, false);
  earlier.setFromFen(EarlierFen, false);
  std::string reason;
  const bool accepted = pos.setFromFen(text, chess960, &reason);
  std::string problem;
  if (!accepted) {
    // The caller prints; the board only says why.
    if (reason.empty()) problem = "rejected without a reason";
    std::string change = boardDifference(earlier, pos);
    if (!change.empty() || pos.chess960()) problem = "rejected, but the board changed: " + change;
  } else {
    problem = boardProblem(pos);
    if (problem.empty()) problem = placementProblem(text, pos);
    if (problem.empty()) problem = fieldsProblem(text);
    if (problem.empty()) problem = roundTripProblem(pos);
    if (problem.empty()) problem = moveProblem(pos);
  }
  if (problem.empty()) return "";
  return "FEN \"" + text + "\"" + (chess960 ? " (Chess960)" : "") + ": " + problem;
}
