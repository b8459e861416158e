/*
 * Turns a search value and the material left into per-mille chances: material sets the curve's
 * midpoint and width, the centipawn score is read off it once per sign, and the draw takes the
 * remainder.
 */
#include "search/wdl.h"

#include <algorithm>
#include <cmath>

namespace {

double cubic(const double (&c)[4], double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); }

}  // namespace

int wdlMaterial(const Position& pos) {
  int m = 0;
  for (Color c : {White, Black})
    m += pos.pieceCount(c, Pawn) + 3 * (pos.pieceCount(c, Knight) + pos.pieceCount(c, Bishop)) +
         5 * pos.pieceCount(c, Rook) + 9 * pos.pieceCount(c, Queen);
  return m;
}

Wdl wdlOfValue(Value v, int material) {
  if (v >= ValueMateInMaxPly) return {1000, 0, 0};
  if (v <= ValueMatedInMaxPly) return {0, 0, 1000};
  // Full starting sets count 78, giving x = 1; bare kings count 0, clamp to 17 and give about
  // -1.03. The cast keeps the fraction.
  const double x = double(std::clamp(material, WdlMaterialMin, WdlMaterialMax) - WdlMaterialMid) /
                   WdlMaterialScale;
  const double a = cubic(WdlMidpoint, x), b = cubic(WdlWidth, x);
  // Truncates towards zero, so v and -v give mirrored scores.
  const int cp = v * 100 / PieceValueMg[Pawn];  // as "score cp" shows it
  const auto chance = [a, b](double s) { return 1 / (1 + std::exp(-(s - a) / b)); };
  int win = int(std::lround(1000 * chance(cp)));
  int loss = int(std::lround(1000 * chance(-cp)));
  // A positive midpoint keeps the two chances within 1; rounding may not.
  if (win + loss > 1000) (win > loss ? win : loss) = 1000 - std::min(win, loss);
  return {win, 1000 - win - loss, loss};
}

std::string wdlText(Value v, int material) {
  const Wdl w = wdlOfValue(v, material);
  return " wdl " + std::to_string(w.win) + " " + std::to_string(w.draw) + " " +
         std::to_string(w.loss);
}
