// One game from an opening position: the moves played, checked with the
// engine's own board code, and the end of the game by the rules of chess.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "board/position.h"

enum class GameEnd { None, Checkmate, Stalemate, Repetition, FiftyMoves, Material, Adjudication, Failure };
constexpr int GameEndCount = 8;
const char* gameEndText(GameEnd end);

class ChessGame {
 public:
  // The board tables must have been built. False, with the game unchanged,
  // on a FEN the board code refuses. A Chess960 game reads the castling
  // field as Shredder-FEN or X-FEN and writes castling as the king taking
  // its own rook.
  bool start(const std::string& fen, bool chess960 = false);

  // The legal move written `text` in coordinate notation, or NoMove.
  Move legalMove(const std::string& text) const;
  void play(Move m);
  // The end the rules give the current position, None while play goes on.
  GameEnd outcome() const;

  const Position& position() const { return pos_; }
  Color sideToMove() const { return pos_.sideToMove(); }
  bool chess960() const { return pos_.chess960(); }
  int plies() const { return static_cast<int>(moveTexts_.size()); }
  const std::string& startFen() const { return startFen_; }
  const std::vector<std::string>& moveTexts() const { return moveTexts_; }
  // "position fen <opening> moves ...", as an interface sends it.
  std::string positionCommand() const;

 private:
  // The key of the position as the repetition rule compares them: an
  // en-passant square counts only when the capture can really be made.
  Key repetitionKey() const;
  bool insufficientMaterial() const;

  Position pos_;
  std::deque<PositionState> states_;  // a deque keeps the chain's records in place
  std::vector<Key> keys_;             // one per position, from the opening on
  std::vector<std::string> moveTexts_;
  std::string startFen_;
  bool noLegalMove_ = false;
};
