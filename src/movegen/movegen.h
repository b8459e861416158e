// Move generators. Each writes moves of one kind into a caller's array of
// MaxMoves entries and returns the end of what it wrote. All but
// generateLegal produce pseudo-legal moves; isLegal decides the rest.
#pragma once

#include "board/position.h"

ScoredMove* generateCaptures(const Position& pos, ScoredMove* list);
ScoredMove* generateQuiets(const Position& pos, ScoredMove* list);
ScoredMove* generateChecks(const Position& pos, ScoredMove* list);
ScoredMove* generateEvasions(const Position& pos, ScoredMove* list);
ScoredMove* generateNonEvasions(const Position& pos, ScoredMove* list);
ScoredMove* generateLegal(const Position& pos, ScoredMove* list);

// The number of legal moves, counted from attack sets without writing or
// testing the moves one by one (only en passant and castling are): perft's
// last ply.
int countLegalMoves(const Position& pos);

// Convenience holder for a legal move list.
struct LegalMoves {
  explicit LegalMoves(const Position& pos) : last(generateLegal(pos, moves)) {}
  const ScoredMove* begin() const { return moves; }
  const ScoredMove* end() const { return last; }
  int size() const { return static_cast<int>(last - moves); }
  bool contains(Move m) const {
    for (const ScoredMove* p = moves; p != last; ++p)
      if (p->move == m) return true;
    return false;
  }
  ScoredMove moves[MaxMoves];
  ScoredMove* last;
};
