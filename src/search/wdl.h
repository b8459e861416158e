// Win, draw and loss chances of a score, shown with UCI_ShowWDL. A win's
// chance is a logistic function of the score whose midpoint a(m) and width
// b(m) depend on the material left m; a loss's is the win's of the negated
// score, and the draw takes the rest.
#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

// Fitted by train/fit_wdl.py on 156,218 positions of 1,337 games under a
// clock of the engine with net kestrun-5 against itself with kestrun-4 or
// with a trial net: 10 s + 0.1 s and 40 s + 0.4 s, one thread, from the
// match driver's openings, the positions and scores of the games' move
// comments (kestrun_datagen --from-pgn). Log-loss of the results 0.457 a
// position, where the model fitted before on self-play at a few thousand
// nodes a move gives 0.651 on them: under a clock the same score wins far
// less often. a and b are cubics in x = (m - 48) / 30, m counting pawns 1,
// knights and bishops 3, rooks 5, queens 9 of both sides, clamped to
// 17..78; a stays positive there, so W + L <= 1.
inline constexpr double WdlMidpoint[4] = {200.810, -102.216, 64.902, -34.635};  // a(x), centipawns
inline constexpr double WdlWidth[4] = {92.268, -5.643, -3.792, 11.101};         // b(x), centipawns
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
