// King safety: attack bookkeeping during the piece loop, then one term per
// king from the king-danger table.
#pragma once

#include "board/position.h"
#include "eval/eval_scratch.h"

constexpr int KingAttackWeight[8] = {0, 0, 2, 2, 3, 5, 0, 0};

// After attacks[them][King] and attacks[us][Pawn] are known. Only a side
// with a queen and a rook's worth more gets to count king attacks.
inline void initKingAttacks(const Position& pos, EvalScratch& ei, Color us) {
  Color them = us ^ 1;
  Bitboard a = ei.attacks[them][King];
  if (pos.pieceCount(us, Queen) &&
      pos.nonPawnMaterial(us) >= PieceValueMg[Queen] + PieceValueMg[Rook]) {
    ei.kingArea[us] = a | shiftDown(us, a);
    ei.attackerCount[us] = popCountMax15(a & ei.attacks[us][Pawn]) / 2;
  } else {
    ei.kingArea[us] = 0;
    ei.attackerCount[us] = 0;
  }
  ei.attackerWeight[us] = ei.adjacentHits[us] = 0;
}

// For a piece of type t whose attacks meet kingArea[us]; adjacentHits are
// its attacks on the squares next to the enemy king.
inline void countKingAttacker(EvalScratch& ei, Color us, PieceType t, int adjacentHits) {
  ++ei.attackerCount[us];
  ei.attackerWeight[us] += KingAttackWeight[t];
  ei.adjacentHits[us] += adjacentHits;
}

// The danger part of the king term for a king with at least two attackers
// and a hit next to it: the shelter minus the danger; raises ei.margins[us].
Score evaluateKingDanger(const Position& pos, EvalScratch& ei, Color us, Score shelter);

// Shelter minus danger, from us's point of view; raises ei.margins[us].
inline Score evaluateKing(const Position& pos, EvalScratch& ei, Color us) {
  Score shelter = ei.pawns->kingShelter(us, pos, pos.kingSquare(us));
  // A lone attacker, or attackers that never touch the king's neighbours,
  // are not dangerous.
  Color them = us ^ 1;
  if (ei.attackerCount[them] < 2 || !ei.adjacentHits[them]) return shelter;
  return evaluateKingDanger(pos, ei, us, shelter);
}
