// Terms that need the full attack information: passed pawns, the pawn race
// when one side has no pieces, and space.
#pragma once

#include "board/position.h"
#include "eval/eval_scratch.h"
#include "eval/weights.h"

// The bonuses of us's passed pawns summed, unweighted; us has at least one.
Score passedPawnBonus(const Position& pos, const EvalScratch& ei, Color us);

// From us's point of view, weighted.
inline Score evaluatePassedPawns(const Position& pos, const EvalScratch& ei, Color us) {
  if (!ei.pawns->passed[us]) return 0;
  return weighted(passedPawnBonus(pos, ei, us), ei.weights->passedPawns);
}

// From White's point of view, endgame half only.
Score evaluateUnstoppablePawns(const Position& pos, const EvalScratch& ei);

constexpr Bitboard SpaceArea[2] = {0x3C3C3C00ULL, 0x3C3C3C00000000ULL};

// Safe squares behind the own pawns in the centre, unweighted.
inline int spaceCount(const Position& pos, const EvalScratch& ei, Color us) {
  Color them = us ^ 1;
  Bitboard pawns = pos.pieces(us, Pawn);
  Bitboard safe =
      SpaceArea[us] & ~pawns & ~ei.attacks[them][Pawn] & (ei.attacks[us][0] | ~ei.attacks[them][0]);
  Bitboard behind = pawns;
  behind |= shiftDown(us, behind);
  behind |= shiftDown(us, shiftDown(us, behind));
  return popCount(safe) + popCount(behind & safe);
}
