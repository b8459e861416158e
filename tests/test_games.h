// Long legal games for tests, played at random with the engine's own board
// code: moves that neither capture nor move a pawn, but for a capture or a
// pawn move (where there is one) whenever the fifty-move counter passes 80,
// so that a game of a
// thousand plies never ends by the rule; the last plies are all quiet, and
// the game ends with a high counter.
#pragma once

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "shell/engine.h"

struct LongGame {
  std::vector<std::string> moves;  // UCI text from the start position
  int rule50 = 0;                  // the counter after the last move
};

// Empty when the game met a mate, a stalemate or a fifty-move draw.
inline LongGame randomLongGame(unsigned seed, int plies, int quietTail) {
  std::mt19937 random(seed);
  Position pos;
  pos.setFromFen(StartFEN, false);
  std::deque<PositionState> states;
  LongGame game;
  for (int ply = 0; ply < plies; ++ply) {
    const bool reset = pos.rule50() >= 80 && ply < plies - quietTail;
    const LegalMoves legal(pos);
    std::vector<Move> choice;
    for (const ScoredMove& m : legal) {
      const bool quiet = !pos.isCapture(m.move) && typeOf(pos.movedPiece(m.move)) != Pawn;
      if (quiet != reset) choice.push_back(m.move);
    }
    if (choice.empty())
      for (const ScoredMove& m : legal) choice.push_back(m.move);
    if (choice.empty() || pos.rule50() >= 99) return {};
    Move m = choice[random() % choice.size()];
    game.moves.push_back(moveToUci(m, false));
    pos.doMove(m, states.emplace_back());
  }
  game.rule50 = pos.rule50();
  return game;
}

inline std::string joined(const std::vector<std::string>& moves, size_t from = 0) {
  std::string text;
  for (size_t i = from; i < moves.size(); ++i) text += " " + moves[i];
  return text;
}
