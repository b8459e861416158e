/*
 * Derives from the piece counts alone what the evaluation can reuse for every position with the
 * same material. When a probed slot holds another key, fill overwrites it, sets the defaults and
 * the phase, then looks for endgame functions from the specific to the general. A registered
 * function or a recognised simple ending stops it there, leaving imbalance and space at zero.
 * Other material goes on to the generic scaling rules and the imbalance polynomial.
 */
#include "eval/material.h"

#include <algorithm>
#include <cstring>

namespace {

// Extended piece index: 0 bishop pair, 1 pawn, 2 knight, 3 bishop, 4 rook, 5 queen.
constexpr int LinearImbalance[6] = {1617, -162, -1172, -190, 105, 26};

constexpr int SameSideImbalance[6][6] = {
    {7}, {39, 2}, {35, 271, -4}, {7, 25, 4, 7}, {-27, -2, 46, 100, 56}, {58, 29, 83, 148, -3, -25}};

constexpr int OtherSideImbalance[6][6] = {{41},
                                          {37, 41},
                                          {10, 62, 41},
                                          {57, 64, 39, 41},
                                          {50, 40, 23, -22, 41},
                                          {106, 101, 3, 151, 171, 41}};

constexpr int NoPawnsScale[3] = {6, 12, 32};

constexpr Value MidgameLimit = 15581;
constexpr Value EndgameLimit = 3998;

}  // namespace

// The tables are triangular, so j stops at i and each pair of types is priced once; enemy types
// above i are covered by the call for the other side. Two knights alone give 2 * (-1172 - 4 * 2) =
// -2360.
int imbalanceOf(const int own[6], const int other[6]) {
  // Major pieces are partly redundant with each other.
  int v = 0;
  // Needs at least one rook: two rooks and a queen cost 554 + 320 = 874, a queen without rooks
  // nothing.
  if (own[4] > 0) v = -(554 * (own[4] - 1) + 320 * own[5]);
  for (int i = 0; i < 6; ++i) {
    if (!own[i]) continue;
    int t = LinearImbalance[i];
    for (int j = 0; j <= i; ++j)
      t += SameSideImbalance[i][j] * own[j] + OtherSideImbalance[i][j] * other[j];
    v += own[i] * t;
  }
  return v;
}

// Has to run before the first probe, since fill dereferences the registry.
void MaterialInfoTable::init() {
  allocateEntries();
  if (!registry) registry = std::make_unique<EndgameRegistry>();
}

Phase MaterialInfoTable::gamePhase(const Position& pos) {
  Value npm = pos.nonPawnMaterial(White) + pos.nonPawnMaterial(Black);
  if (npm >= MidgameLimit) return PhaseMidgame;
  if (npm <= EndgameLimit) return PhaseEndgame;
  // Strictly between the limits this yields 0 to 127; material of 9790 gives 5792 * 128 / 11583 =
  // 64.
  return (npm - EndgameLimit) * 128 / (MidgameLimit - EndgameLimit);
}

void MaterialInfoTable::fill(MaterialInfo* e, const Position& pos) const {
  Key key = pos.materialKey();
  *e = MaterialInfo{};
  e->key = key;
  e->defaultScale[White] = e->defaultScale[Black] = ScaleNormal;
  e->phase = gamePhase(pos);

  Value npmW = pos.nonPawnMaterial(White), npmB = pos.nonPawnMaterial(Black);
  auto count = [&](Color c, PieceType t) { return pos.pieceCount(c, t); };

  if ((e->evalFn = registry->findValue(key))) return;
  if (npmB == 0 && !count(Black, Pawn) && npmW >= PieceValueMg[Rook]) {
    e->evalFn = &MateLoneKingFns[White];
    return;
  }
  if (npmW == 0 && !count(White, Pawn) && npmB >= PieceValueMg[Rook]) {
    e->evalFn = &MateLoneKingFns[Black];
    return;
  }
  if (!pos.piecesOfType(Pawn) && !pos.piecesOfType(Rook) && !pos.piecesOfType(Queen) &&
      count(White, Knight) + count(White, Bishop) <= 2 &&
      count(Black, Knight) + count(Black, Bishop) <= 2) {
    e->evalFn = &MinorsOnlyFn;
    return;
  }
  if (EndgameBase<ScaleFactor>* sf = registry->findScale(key)) {
    e->scaleFn[sf->side()] = sf;
    return;
  }

  // Generic scaling rules; later ones may overwrite earlier ones.
  for (Color c = White; c <= Black; ++c)
    if (pos.nonPawnMaterial(c) == PieceValueMg[Bishop] && count(c, Bishop) == 1 &&
        count(c, Pawn) >= 1)
      e->scaleFn[c] = &BishopAndPawnsFns[c];
  if (!count(White, Pawn) && npmW == PieceValueMg[Queen] && count(White, Queen) == 1 &&
      npmB == PieceValueMg[Rook] && count(Black, Pawn) >= 1)
    e->scaleFn[White] = &QueenVsRookPawnsFns[White];
  else if (!count(Black, Pawn) && npmB == PieceValueMg[Queen] && count(Black, Queen) == 1 &&
           npmW == PieceValueMg[Rook] && count(White, Pawn) >= 1)
    e->scaleFn[Black] = &QueenVsRookPawnsFns[Black];

  if (npmW + npmB == 0) {
    if (!count(Black, Pawn))
      e->scaleFn[White] = &PawnsOnlyFns[White];
    else if (!count(White, Pawn))
      e->scaleFn[Black] = &PawnsOnlyFns[Black];
    else if (count(White, Pawn) == 1 && count(Black, Pawn) == 1) {
      // With a pawn each, either side may turn out the stronger, so both get a function.
      e->scaleFn[White] = &PawnVsPawnFns[White];
      e->scaleFn[Black] = &PawnVsPawnFns[Black];
    }
  }

  // Without pawns a small material edge rarely wins.
  for (Color c = White; c <= Black; ++c) {
    // Should rook and bishop against rook get this far, the lead is one bishop and the single
    // bishop picks 12.
    Value lead = pos.nonPawnMaterial(c) - pos.nonPawnMaterial(c ^ 1);
    if (!count(c, Pawn) && lead > 0 && lead <= PieceValueMg[Bishop])
      e->defaultScale[c] = pos.nonPawnMaterial(c) < PieceValueMg[Rook]
                               ? ScaleDraw
                               : NoPawnsScale[std::min(count(c, Bishop), 2)];
  }

  if (npmW + npmB >= 2 * PieceValueMg[Queen] + 4 * PieceValueMg[Rook] + 2 * PieceValueMg[Knight]) {
    int minors =
        count(White, Knight) + count(White, Bishop) + count(Black, Knight) + count(Black, Bishop);
    // All eight minor pieces give 64; below the material threshold the factor stays zero.
    e->spaceFactor = minors * minors;
  }

  int n[2][6];
  for (Color c = White; c <= Black; ++c) {
    n[c][0] = count(c, Bishop) > 1;
    for (PieceType t = Pawn; t <= Queen; ++t) n[c][t] = count(c, t);
  }
  // White's view: positive favours White, and swapping the colours exactly negates it because the
  // division truncates towards zero.
  e->imbalance = static_cast<int16_t>(
      (imbalanceOf(n[White], n[Black]) - imbalanceOf(n[Black], n[White])) / 16);
}
