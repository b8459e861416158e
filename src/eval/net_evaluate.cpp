#include "eval/net_evaluate.h"

#include <algorithm>
#include <cstdint>

namespace {

// The hand-written evaluation rounds to multiples of 8: the search's odd
// marks (a stable score plus one) then never meet a static value.
constexpr Value Grain = 8;
constexpr Value NetLimit = ValueKnownWin - Grain;
// Where the hand-written evaluation clamps an endgame function's value.
constexpr Value EndgameLimit = 31782;

}  // namespace

Value netValueToSearch(int centipawns) {
  // In 64 bits: a file's net may give any int.
  const Value v = Value(std::clamp<int64_t>(int64_t(centipawns) * PieceValueMg[Pawn] / 100,
                                            -NetLimit, NetLimit));
  return (v + Grain / 2) & ~(Grain - 1);
}

Value evaluateWithNet(const Position &pos, EvalTables &tables, nnue::Evaluator &net,
                      Value &margin) {
  margin = 0;
  const MaterialInfo *material = tables.material.probe(pos);
  if (material->evalFn) {
    const Value v = material->evalFn->rate(pos);
    if (v != ValueNone) return std::clamp(v, -EndgameLimit, EndgameLimit);
  }
  Value v = netValueToSearch(net.evaluate(pos));
  const Color us = pos.sideToMove();
  const Color stronger = v > 0 ? us : us ^ 1;
  if (const EndgameBase<ScaleFactor> *scale = material->scaleFn[stronger]) {
    const ScaleFactor sf = scale->rate(pos);
    if (sf != ScaleNone) v = (v * sf / ScaleNormal + Grain / 2) & ~(Grain - 1);
  }
  return v;
}
