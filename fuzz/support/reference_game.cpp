/*
 * Plays a game on its own board and judges another position against it. Each move adds one state,
 * one key and one move, and the two difference functions return a text naming the first mismatch,
 * or an empty one. historyDifference walks the state chain behind root beside the stored keys,
 * while drawDifference works the draw out afresh from those keys and the board.
 */
#include "support/reference_game.h"

#include <cstdlib>

#include "board/check.h"
#include "movegen/notation.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"

ReferenceGame::ReferenceGame(const std::string& fen, bool chess960) {
  // Addresses of states must not move: the position links them.
  states_.reserve(MaxGamePlies);
  // One key more than moves, the first being the start position's, so keyBefore(plies()) is the
  // start.
  keys_.reserve(MaxGamePlies + 1);
  pos_.setFromFen(fen, chess960);
  keys_.push_back(pos_.key());
}

void ReferenceGame::play(Move m) {
  if (full()) std::abort();  // the states would move
  moveText_ += " " + moveToUci(m, pos_.chess960());
  // Both are worked out before doMove, while the board still shows the position the move is played
  // from.
  CheckContext ci(pos_);
  bool check = pos_.givesCheck(m, ci);
  states_.emplace_back();
  pos_.doMove(m, states_.back(), ci, check);
  pos_.setGamePly(pos_.gamePly() + 1);
  keys_.push_back(pos_.key());
  moves_.push_back(m);
}

Move ReferenceGame::backAgain() const {
  if (plies() < 2) return NoMove;
  // The last entry is the opponent's move, so the mover's own is the one before it: after g1f3
  // g8f6 this is g1f3 and the result f3g1.
  Move own = moves_[moves_.size() - 2];
  if (moveKind(own) != MoveNormal) return NoMove;
  Move back = makeMove(moveTo(own), moveFrom(own));
  if (!LegalMoves(pos_).contains(back) || !isReversible(pos_, back)) return NoMove;
  return back;
}

bool isReversible(const Position& pos, Move m) {
  return moveKind(m) == MoveNormal && !pos.isCapture(m) && typeOf(pos.movedPiece(m)) != Pawn;
}

std::string historyDifference(const ReferenceGame& game, const Position& root) {
  const int plies = game.plies();
  // A FEN can start with its counter running: from 90, three quiet plies give 93, but only 3 can
  // be asked of the chain.
  const int needed = std::min(plies, root.rule50());
  const PositionState* s = root.state();
  for (int back = 0; s; ++back, s = s->previous) {
    // Must come before keyBefore, which has no key further back than the start.
    if (back > plies) return "the state chain runs on past the start position";
    if (s->key != game.keyBefore(back))
      return "the state " + std::to_string(back) + " plies back is not the game's (of " +
             std::to_string(plies) + " plies)";
    if (!s->previous && back < needed)
      return "the state chain ends " + std::to_string(back) + " plies back, before the last " +
             std::to_string(needed) + " that the fifty-move counter covers";
  }
  return "";
}

std::string drawDifference(const ReferenceGame& game, const Position& root) {
  const Position& pos = game.position();
  bool draw = !pos.piecesOfType(Pawn) &&
              pos.nonPawnMaterial(White) + pos.nonPawnMaterial(Black) <= PieceValueMg[Bishop];
  // Mate on the hundredth ply stands as mate, not as a draw.
  if (pos.rule50() >= 100 && !isMate(pos)) draw = true;
  const int reach = std::min(pos.rule50(), game.plies());
  // Steps of two keep the same side to move, and one earlier occurrence is enough: g1f3 g8f6 f3g1
  // f6g8 matches at 4.
  for (int back = 2; back <= reach && !draw; back += 2)
    if (game.keyBefore(back) == pos.key()) draw = true;
  if (isDraw(root) == draw) return "";
  return std::string("isDraw() says ") + (draw ? "no draw" : "draw") + " after " +
         std::to_string(game.plies()) + " plies, the game's history says otherwise";
}
