/*
 * Turns moves, scores, times and whole lines of play into text, and finds the legal move a
 * coordinate text names. Reading goes through writing: moveFromUci formats each legal move with
 * moveToUci and compares, so both directions share one set of rules. prettyPv calls moveToSan on
 * the position before each move, then plays that move, and finally takes them back in reverse
 * order.
 */
#include "board/notation.h"

#include <cstdio>

#include "board/check.h"
#include "movegen/movegen.h"

namespace {
// Indexed by piece type, with the blank filling the slot of no piece.
constexpr char TypeLetters[] = " PNBRQK";
}

std::string moveToUci(Move m, bool chess960) {
  if (m == NoMove) return "(none)";
  if (m == NullMove) return "0000";
  Square from = moveFrom(m), to = moveTo(m);
  // Castling is stored as king to rook square. Ordinary chess writes the king's destination, e1g1,
  // while Chess960 falls through and writes e1h1.
  if (moveKind(m) == MoveCastling && !chess960) {
    if (to > from) return from == E1 ? "e1g1" : "e8g8";
    return from == E1 ? "e1c1" : "e8c8";
  }
  std::string s = squareText(from) + squareText(to);
  if (moveKind(m) == MovePromotion)
    s += static_cast<char>(TypeLetters[promotionType(m)] - 'A' + 'a');
  return s;
}

Move moveFromUci(const Position& pos, const std::string& text) {
  LegalMoves legal(pos);
  for (const ScoredMove& sm : legal)
    if (moveToUci(sm.move, pos.chess960()) == text) return sm.move;
  return NoMove;
}

std::string moveToSan(Position& pos, Move m) {
  if (m == NoMove) return "(none)";
  if (m == NullMove) return "(null)";
  Square from = moveFrom(m), to = moveTo(m);
  PieceType pt = typeOf(pos.pieceOn(from));
  std::string san;
  if (moveKind(m) == MoveCastling) {
    san = to < from ? "O-O-O" : "O-O";
  } else {
    if (pt != Pawn) {
      san += TypeLetters[pt];
      LegalMoves legal(pos);
      int n = 0, sameFile = 0, sameRank = 0;
      for (const ScoredMove& sm : legal) {
        Move x = sm.move;
        if (moveTo(x) != to || typeOf(pos.pieceOn(moveFrom(x))) != pt) continue;
        ++n;
        if (fileOf(moveFrom(x)) == fileOf(from)) ++sameFile;
        if (rankOf(moveFrom(x)) == rankOf(from)) ++sameRank;
      }
      // n includes m itself. With knights on b1 and f3 that can both reach d2, n is 2 and sameFile
      // is 1, which gives Nbd2.
      if (n > 1) {
        if (sameFile == 1)
          san += static_cast<char>('a' + fileOf(from));
        else if (sameRank == 1)
          san += static_cast<char>('1' + rankOf(from));
        else
          san += squareText(from);
      }
    }
    if (pos.isCapture(m)) {
      if (pt == Pawn) san += static_cast<char>('a' + fileOf(from));
      san += 'x';
    }
    san += squareText(to);
    if (moveKind(m) == MovePromotion) {
      san += '=';
      san += TypeLetters[promotionType(m)];
    }
  }
  PositionState st;
  pos.doMove(m, st);
  if (pos.inCheck()) san += pos.isMate() ? "#" : "+";
  pos.undoMove(m);
  return san;
}

// Mate scores print as moves, not plies: 31997 gives (32001 - 31997) / 2, so #2, and -31996 gives
// -#2. Elsewhere 99 prints as +0.50.
std::string logScoreText(Value v) {
  char buf[32];
  if (v >= 31800)
    std::snprintf(buf, sizeof buf, "#%d", (32001 - v) / 2);
  else if (v <= -31800)
    std::snprintf(buf, sizeof buf, "-#%d", (v + 32000) / 2);
  else
    std::snprintf(buf, sizeof buf, "%+.2f", static_cast<float>(v) / 198.0f);
  return buf;
}

// 3725000 ms prints as 1:02:05, and below one hour the hour part is left out.
std::string timeText(int64_t ms) {
  char buf[48];
  int64_t h = ms / 3600000;
  int minutes = static_cast<int>((ms % 3600000) / 60000);
  int seconds = static_cast<int>((ms % 60000) / 1000);
  if (h > 0)
    std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(h), minutes, seconds);
  else
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
  return buf;
}

std::string prettyPv(Position& pos, int depth, Value score, int64_t timeMs, uint64_t nodes,
                     const Move* pv) {
  char buf[64];
  std::string out;
  std::snprintf(buf, sizeof buf, "%2d%8s%8s", depth, logScoreText(score).c_str(),
                timeText(timeMs).c_str());
  out += buf;
  if (nodes < 1000000)
    std::snprintf(buf, sizeof buf, "%8llu  ", static_cast<unsigned long long>(nodes));
  else if (nodes < 1000000000)
    std::snprintf(buf, sizeof buf, "%7lluK  ", static_cast<unsigned long long>(nodes / 1000));
  else
    std::snprintf(buf, sizeof buf, "%7lluM  ", static_cast<unsigned long long>(nodes / 1000000));
  out += buf;

  // Each move needs its own record, alive until the undo loop has passed it.
  PositionState states[MaxPly + 2];
  int played = 0;
  size_t length = 0;
  for (; pv[played] != NoMove && played < MaxPly + 1; ++played) {
    std::string s = moveToSan(pos, pv[played]);
    length += s.size() + 1;
    // The indent of 28 matches the columns before the moves: 2 + 8 + 8 + 10.
    if (length > 52) {
      out += "\n" + std::string(28, ' ');
      length = s.size() + 1;
    }
    out += s + " ";
    pos.doMove(pv[played], states[played]);
  }
  while (played > 0) {
    --played;
    pos.undoMove(pv[played]);
  }
  return out;
}
