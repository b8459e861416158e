// The staged move picker: hash move and mate killer first, then winning
// captures (by victim, attacker and capture history), killers, quiet moves
// by their main and continuation histories, losing captures; evasions in
// check; captures (and quiet checks on the first level) in the quiescence
// search. Every move it returns is legal and none is returned twice.
#pragma once

#include "board/position.h"
#include "search/history.h"

using SelectorStage = int;
constexpr SelectorStage StageHashMove = 0;
constexpr SelectorStage StageWinningCaptures = 1;
constexpr SelectorStage StageKillers = 2;
constexpr SelectorStage StageQuiets = 3;
constexpr SelectorStage StageLosingCaptures = 4;
constexpr SelectorStage StageEvasions = 5;
constexpr SelectorStage StageQuiescenceCaptures = 6;
constexpr SelectorStage StageQuietChecks = 7;
constexpr SelectorStage StageEnd = 8;

class MoveSelector {
 public:
  // Main search. The hash move must be NoMove or pseudo-legal (the caller
  // checks it); the mate killer and killers are checked here. The two
  // slices are the continuation histories of the moves one and two plies
  // back.
  MoveSelector(const Position& pos, const HistoryTable& history, Move ttMove, Move mateKiller,
               const Move killers[2], const PieceToHistory& cont1 = NoContinuation,
               const PieceToHistory& cont2 = NoContinuation);
  // Quiescence search (and the captures-only picker of ProbCut with a depth
  // below DepthQsChecks).
  MoveSelector(const Position& pos, const HistoryTable& history, Move ttMove, Depth depth);
  MoveSelector(const MoveSelector&) = delete;
  MoveSelector& operator=(const MoveSelector&) = delete;

  // The next move, or NoMove once every move has been served.
  Move selectNext();

 private:
  void advanceStage();
  ScoredMove takeBest();
  void scoreCaptures();
  void scoreQuiets();
  void scoreEvasions();
  int quietOrderScore(Move m) const;
  Move hashMove() const { return hashSlots[0].move; }
  Move mateMove() const { return hashSlots[1].move; }

  const Position& position;
  const HistoryTable& history;
  const PieceToHistory* continuations[2];
  // hashSlots[0] is the hash move, hashSlots[1] the mate killer; the hash
  // stage serves them in this order.
  ScoredMove hashSlots[2];
  ScoredMove killerMoves[2];
  SelectorStage stage = StageHashMove;
  const SelectorStage* sequence = nullptr;
  int stageCursor = -1;  // index into sequence of the current stage
  ScoredMove* current = nullptr;
  ScoredMove* last = nullptr;
  ScoredMove* quietsSplit = nullptr;
  ScoredMove* losingStart = nullptr;
  ScoredMove moves[MaxMoves];
};
