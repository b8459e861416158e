#include "eval/passed.h"

#include <algorithm>

namespace {

// Plies colour c needs to promote the pawn on s, counting the double step.
int pliesToPromote(const Position& pos, Color c, Square s) {
  int moves = Rank8 - relativeRankOf(c, s) - (relativeRankOf(c, s) == Rank2 ? 1 : 0);
  return 2 * moves - (pos.sideToMove() == c ? 1 : 0);
}

}  // namespace

Score passedPawnBonus(const Position& pos, const EvalScratch& ei, Color us) {
  Color them = us ^ 1;
  Bitboard passed = ei.pawns->passed[us];
  Bitboard ourPawns = pos.pieces(us, Pawn);
  Score total = 0;

  for (Bitboard pp = passed; pp;) {
    Square s = popLsb(pp);
    Square q = s + pawnPush(us);
    int r = std::max(1, relativeRankOf(us, s) - 1);
    int rr = r * (r - 1);
    int mb = 20 * rr;
    int eb = 10 * (rr + r + 1);

    if (rr) {
      // King proximity to the block square, and to the square after it.
      eb += 5 * rr * distance(pos.kingSquare(them), q);
      eb -= 2 * rr * distance(pos.kingSquare(us), q);
      if (relativeRankOf(us, q) != Rank8) eb -= rr * distance(pos.kingSquare(us), q + pawnPush(us));

      if (pos.isEmpty(q)) {
        Bitboard path = AheadSameFileMask[us][s];
        Bitboard defended = path & ei.attacks[us][0];
        // A rook or queen behind the pawn attacks its whole path.
        Bitboard behind = pos.pieces(them, Rook, Queen) & AheadSameFileMask[them][s];
        Bitboard unsafe;
        if (behind & rookAttacks(s, pos.pieces()))
          unsafe = path;
        else
          unsafe = path & (pos.pieces(them) | ei.attacks[them][0]) & ~ei.attacks[us][Pawn];
        if (!unsafe)
          eb += rr * (path == defended ? 17 : 15);
        else
          eb += rr * ((unsafe & ~defended) ? 8 : 13);
        if (!(pos.pieces(us) & path)) eb += rr;
      }
    }

    Bitboard neighbours = ourPawns & AdjacentFilesMask[fileOf(s)];
    if (neighbours & RankMask[rankOf(s)])
      eb += 20 * r;
    else if (neighbours & shiftDown(us, RankMask[rankOf(s)]))
      eb += 12 * r;

    // Rook pawns promote easily against knights, hardly against major pieces.
    if (fileOf(s) == FileA || fileOf(s) == FileH) {
      if (pos.nonPawnMaterial(them) <= PieceValueMg[Knight])
        eb += eb / 4;
      else if (pos.pieces(them, Rook, Queen))
        eb -= eb / 4;
    }
    if (pos.kingSquare(us) == q) eb /= 2;

    if (!pos.nonPawnMaterial(us) && !ei.pawns->passed[them] &&
        pos.nonPawnMaterial(them) <= PieceValueMg[Rook] && moreThanOne(passed))
      eb *= 2;

    total = scoreAdd(total, makeScore(mb, eb));
  }
  return total;
}

// A pawn race against a side with no pieces: a passed pawn whose path is
// clear and that the enemy king cannot catch queens, unless the other side
// queens (nearly) as fast or can push a pawn of its own through.
Score evaluateUnstoppablePawns(const Position& pos, const EvalScratch& ei) {
  int pliesToQueen[2] = {256, 256};

  for (Color c = White; c <= Black; ++c) {
    Color opp = c ^ 1;
    if (pos.nonPawnMaterial(opp)) continue;
    for (Bitboard b = ei.pawns->passed[c]; b;) {
      Square s = popLsb(b);
      Square q = relativeSquare(c, makeSquare(fileOf(s), Rank8));
      Bitboard path = AheadSameFileMask[c][s];
      if (path & pos.pieces()) continue;
      int moves = Rank8 - relativeRankOf(c, s) - (relativeRankOf(c, s) == Rank2 ? 1 : 0);
      int oppDistance = distance(pos.kingSquare(opp), q) - (pos.sideToMove() != c ? 1 : 0);
      bool pathDefended = !(path & ~ei.attacks[c][0]);
      if (moves >= oppDistance && !pathDefended) continue;
      pliesToQueen[c] = std::min(pliesToQueen[c], 2 * moves - (pos.sideToMove() == c ? 1 : 0));
    }
  }

  int diff = pliesToQueen[White] - pliesToQueen[Black];
  if (diff < 3 && diff > -3) return 0;
  Color winner = pliesToQueen[White] < pliesToQueen[Black] ? White : Black;
  Color loser = winner ^ 1;
  int winnerPlies = pliesToQueen[winner];

  // The loser's pawns that might still queen in time.
  Bitboard loserPawns = pos.pieces(loser, Pawn);
  Bitboard candidates = 0;
  for (Bitboard b = loserPawns; b;) {
    Square s = popLsb(b);
    if (winnerPlies + 3 <= pliesToPromote(pos, loser, s)) continue;
    if (loserPawns & AheadSameFileMask[loser][s]) continue;
    candidates |= SquareMask[s];
  }
  if (candidates & ei.pawns->passed[loser]) return 0;

  Bitboard winnerPawns = pos.pieces(winner, Pawn);
  for (Bitboard c = candidates; c;) {
    Square s = popLsb(c);
    int plies = pliesToPromote(pos, loser, s);
    int sacrifice = 0, blockers = 0, kingDistance = 256, kingPlies = 256;
    Bitboard supporters = candidates & AdjacentFilesMask[fileOf(s)];
    bool opposed = winnerPawns & AheadSameFileMask[loser][s];

    // Each winner pawn in the way must be broken through by a sacrifice, or
    // the loser's king must walk up to win it.
    for (Bitboard b = winnerPawns & PassedPawnSpan[loser][s]; b;) {
      Square blocker = popLsb(b);
      int m = 256;
      if (!opposed) {
        Bitboard ahead = AheadRanksMask[winner][rankOf(blocker + pawnPush(winner))];
        for (Bitboard x = supporters & ahead; x;) m = std::min(m, distance(blocker, popLsb(x)) - 2);
      }
      for (Bitboard x = candidates & ~SquareMask[s] & AttackSpan[winner][blocker]; x;)
        m = std::min(m, distance(blocker, popLsb(x)) - 2);
      if (m <= 0) continue;
      sacrifice += 2 * m;
      ++blockers;
      kingDistance = std::min(kingDistance, distance(pos.kingSquare(loser), blocker));
      kingPlies = 2 * (kingDistance + blockers);
    }
    if (winnerPlies + 3 > plies + sacrifice) return 0;
    if (winnerPlies + 3 > plies + kingPlies) return 0;
  }

  Score v = makeScore(0, 1280 - 32 * winnerPlies);
  return winner == White ? v : scoreSub(0, v);
}
