// Win, draw and loss chances of a score, shown with UCI_ShowWDL. A win's
// chance is a logistic function of the score whose midpoint a(m) and width
// b(m) depend on the material left m; a loss's is the win's of the negated
// score, and the draw takes the rest.
#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

// Fitted offline on 2,000,000 positions drawn at random from gen2-s2.bin
// (Kestrun's own self-play: score in the printed "score cp" units from
// White's side, and the game's result; the 0.5% beyond 3000 cp left out),
// by full-batch gradient descent (Adam) on the log-loss of the result
// (0.6546 a position at the end). a and b are cubics in x = (m - 48) / 30,
// m counting pawns 1, knights and bishops 3, rooks 5, queens 9 of both
// sides, clamped to 17..78; a stays positive there, so W + L <= 1.
inline constexpr double WdlMidpoint[4] = {109.299, 1.182, 59.859, -75.081};  // a(x), centipawns
inline constexpr double WdlWidth[4] = {137.408, 53.084, 9.493, -12.700};     // b(x), centipawns
inline constexpr int WdlMaterialMin = 17, WdlMaterialMax = 78, WdlMaterialMid = 48,
                     WdlMaterialScale = 30;

struct Wdl {
  int win, draw, loss;  // per mille, summing to 1000
};

// m as the fit counted it.
int wdlMaterial(const Position& pos);
// The chances of a search value for the side it belongs to; a mate is
// certain either way.
Wdl wdlOfValue(Value v, int material);
// " wdl W D L", as an info line carries it after the score.
std::string wdlText(Value v, int material);
