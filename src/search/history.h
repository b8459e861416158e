// The move-ordering histories and the positional gain estimates. Each search
// thread learns into tables of its own, which no other thread reads.
//
// Every history entry moves by the same rule: a bonus b adds
// b - entry * |b| / HistoryMax, so an entry approaches +-HistoryMax smoothly
// and a move that keeps succeeding or failing still responds to a change.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "board/position.h"

constexpr int HistoryMax = 16384;

using HistoryEntry = int16_t;

// Scores of a move by its piece and destination, in the context of one
// earlier move.
struct PieceToHistory {
  HistoryEntry entries[16][64];
};

// The slice read for a move with no predecessor (the root, a null move):
// always zero, never updated.
extern const PieceToHistory NoContinuation;

inline void applyHistoryBonus(HistoryEntry& e, int bonus) {
  const int magnitude = bonus < 0 ? -bonus : bonus;
  e = HistoryEntry(e + bonus - e * magnitude / HistoryMax);
}

class HistoryTable {
 public:
  // The continuation tables are large; a table that is never searched with
  // needs none. Zero-filled and kept once allocated (reading before then
  // gives zeros); running out of memory here ends the program.
  void allocate();
  void reset();

  int quietScore(Color c, Move m) const { return quiet[c][moveFrom(m)][moveTo(m)]; }
  int captureScore(Piece mover, Square to, PieceType captured) const {
    return captures[mover][to][captured];
  }
  int gainOf(Piece p, Square to) const { return gains[p][to]; }

  // The slice for the moves that follow `piece` arriving on `to`, `back`
  // plies earlier (0: the previous move, 1: the one before it). NoPiece
  // stands for a missing or null move.
  const PieceToHistory& continuation(int back, Piece piece, Square to) const {
    if (piece == NoPiece || !continuations) return NoContinuation;
    return continuations[back][piece][to];
  }

  void updateQuiet(Color c, Move m, int bonus) {
    applyHistoryBonus(quiet[c][moveFrom(m)][moveTo(m)], bonus);
  }
  void updateCapture(Piece mover, Square to, PieceType captured, int bonus) {
    applyHistoryBonus(captures[mover][to][captured], bonus);
  }
  void updateContinuation(int back, Piece prevPiece, Square prevTo, Piece piece, Square to,
                          int bonus) {
    if (prevPiece == NoPiece || !continuations) return;
    applyHistoryBonus(continuations[back][prevPiece][prevTo].entries[piece][to], bonus);
  }

  // `before` is the parent's static evaluation and `after` the node's own,
  // seen from opposite sides, so the mover gained -(before + after).
  void updateGain(const Position& pos, Move m, Value before, Value after);

  HistoryEntry quiet[2][64][64];
  HistoryEntry captures[16][64][8];
  int gains[16][64];

 private:
  using ContinuationTable = PieceToHistory[16][64];
  struct Release {
    void operator()(ContinuationTable* p) const { std::free(p); }
  };
  std::unique_ptr<ContinuationTable[], Release> continuations;  // [back]
};

// A quiet move's main history and its two continuation histories together,
// as move ordering and the reductions weigh it; `piece` is the mover.
inline int combinedQuietScore(const HistoryTable& h, const PieceToHistory& previous,
                              const PieceToHistory& beforeThat, Color c, Move m, Piece piece) {
  const Square to = moveTo(m);
  return h.quietScore(c, m) + previous.entries[piece][to] + beforeThat.entries[piece][to];
}

// The piece type a capture or promotion takes (NoPieceType for a quiet
// promotion), as the capture history indexes it.
inline PieceType capturedTypeOf(const Position& pos, Move m) {
  return moveKind(m) == MoveEnPassant ? Pawn : typeOf(pos.pieceOn(moveTo(m)));
}
