/*
 * Turns the attacks gathered around a king into danger units, and those units into a score through
 * a table. It reads the attack sets and counters in the shared EvalScratch, so both sides' attacks
 * must be complete before it runs. The result is the shelter less the danger, and the margin grows
 * alongside it.
 */
#include "eval/king_safety.h"

#include <algorithm>

#include "eval/weights.h"

namespace {

// By square seen from the king owner's side.
// clang-format off
constexpr int KingPlacementDanger[64] = {
     2,  0,  2,  5,  5,  2,  0,  2,
     2,  2,  4,  8,  8,  4,  2,  2,
     7, 10, 12, 12, 12, 12, 10,  7,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15};
// clang-format on

constexpr int QueenContactUnits = 6;
constexpr int RookContactUnits = 4;

}  // namespace

Score evaluateKingDanger(const Position& pos, EvalScratch& ei, Color us, Score shelter) {
  Color them = us ^ 1;
  Square k = pos.kingSquare(us);

  Bitboard defended = ei.attacks[us][Pawn] | ei.attacks[us][Knight] | ei.attacks[us][Bishop] |
                      ei.attacks[us][Rook] | ei.attacks[us][Queen];
  Bitboard undefended = ei.attacks[them][0] & ei.attacks[us][King] & ~defended;

  // The attacker term is capped at 25: a knight, a rook and a queen weigh 2 + 3 + 5, so it gives 3
  // * 10 / 2 = 15. A better shelter lowers the sum, 64 midgame points by 2 units.
  int units = std::min(25, ei.attackerCount[them] * ei.attackerWeight[them] / 2) +
              3 * (ei.adjacentHits[them] + popCount(undefended)) +
              KingPlacementDanger[relativeSquare(us, k)] - mgValue(shelter) / 32;
  int contactFactor = pos.sideToMove() == them ? 2 : 1;

  // Contact checks on squares the king alone defends, supported by another
  // attacker so the king cannot take the checking piece.
  Bitboard b = undefended & ei.attacks[them][Queen] & ~pos.pieces(them);
  if (b) {
    b &= ei.attacks[them][Pawn] | ei.attacks[them][Knight] | ei.attacks[them][Bishop] |
         ei.attacks[them][Rook];
    if (b) units += QueenContactUnits * popCount(b) * contactFactor;
  }
  // A rook on a diagonal neighbour gives no check, hence the extra mask; a queen checks from any
  // adjacent square.
  b = undefended & ei.attacks[them][Rook] & ~pos.pieces(them) & RookEmptyAttacks[k];
  if (b) {
    b &= ei.attacks[them][Pawn] | ei.attacks[them][Knight] | ei.attacks[them][Bishop] |
         ei.attacks[them][Queen];
    if (b) units += RookContactUnits * popCount(b) * contactFactor;
  }

  // Safe checks from a distance.
  Bitboard safe = ~(pos.pieces(them) | ei.attacks[us][0]);
  Bitboard rookChecks = rookAttacks(k, pos.pieces()) & safe;
  Bitboard bishopChecks = bishopAttacks(k, pos.pieces()) & safe;
  units += 3 * popCount((rookChecks | bishopChecks) & ei.attacks[them][Queen]) +
           2 * popCount(rookChecks & ei.attacks[them][Rook]) +
           popCount(bishopChecks & ei.attacks[them][Bishop]) +
           popCount(StepAttacks[WhiteKnight][k] & ei.attacks[them][Knight] & safe);

  // A large shelter can push the sum below zero, and it indexes the table next.
  units = std::clamp(units, 0, 99);
  Score danger = ei.weights->kingAttack[us][units];
  ei.margins[us] += mgValue(danger);
  return scoreSub(shelter, danger);
}
