// A game played on a board of its own with every state kept: what the
// engine's "position ... moves" command must reproduce.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "support/start_positions.h"

// Long enough for the longest games people send, short enough that one
// input stays fast.
constexpr int MaxGamePlies = 1200;

class ReferenceGame {
 public:
  // The FEN must be one the engine accepts.
  ReferenceGame(const std::string& fen, bool chess960);
  explicit ReferenceGame(const FuzzStart& start) : ReferenceGame(start.fen, start.chess960) {}
  ReferenceGame(const ReferenceGame&) = delete;
  ReferenceGame& operator=(const ReferenceGame&) = delete;

  const Position& position() const { return pos_; }
  bool chess960() const { return pos_.chess960(); }
  int plies() const { return static_cast<int>(moves_.size()); }
  bool full() const { return plies() >= MaxGamePlies; }
  const std::vector<Move>& moves() const { return moves_; }
  // The move must be legal and the game not full; the game ply advances
  // with it, as the command loop counts it.
  void play(Move m);
  // The side to move's own previous move taken back, when that is legal and
  // reversible; NoMove otherwise.
  Move backAgain() const;
  // Key of the position `back` plies before the current one.
  Key keyBefore(int back) const { return keys_[keys_.size() - 1 - back]; }
  // The moves played in UCI notation, each after a space.
  const std::string& moveText() const { return moveText_; }

 private:
  std::string moveText_;
  Position pos_;
  std::vector<PositionState> states_;
  std::vector<Key> keys_;
  std::vector<Move> moves_;
};

// No capture, no pawn move, no castling or promotion: a move that can be
// taken back.
bool isReversible(const Position& pos, Move m);

// Empty when the engine's state chain behind `root` is the game's history:
// each earlier state holds the key the game had there, the chain reaches
// back at least as far as the fifty-move counter (or the start), and it
// ends, at the latest, at the start position.
std::string historyDifference(const ReferenceGame& game, const Position& root);

// Empty when root.isDraw() says what the game's history says: a draw by
// material, by fifty moves (unless mated), or by a position repeated since
// the last capture or pawn move.
std::string drawDifference(const ReferenceGame& game, const Position& root);
