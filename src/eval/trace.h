// The "eval" command's table: the evaluation term by term and colour by
// colour, then the margins, the scaling and the total.
#pragma once

#include <string>

#include "board/position.h"
#include "eval/eval_tables.h"

// With the weights of `weights`, as a search would evaluate the position.
std::string traceEvaluation(Position& pos, const EvalWeights& weights);

// Rows recorded by the traced evaluation.
enum TraceTerm : int {
  TracePawns = 1,
  TraceKnights,
  TraceBishops,
  TraceRooks,
  TraceQueens,
  TraceKingSafety,
  TraceMaterialPsq = 8,
  TraceImbalance,
  TraceMobility,
  TraceThreats,
  TracePassedPawns,
  TraceUnstoppable,
  TraceSpace,
  TraceTotal
};

// What the table and the summary lines need; `complete` is false when the
// evaluation returned early and nothing beyond the piece and king rows was
// recorded.
struct TraceSummary {
  Score terms[2][16] = {};  // [colour][TraceTerm]
  bool complete = false;
  Value margins[2] = {0, 0};
  Phase phase = 0;
  ScaleFactor scale = 0;
  Value value = 0;  // White's point of view
};

// The evaluation with recording; returns what evaluate() returns.
Value evaluateTraced(const Position& pos, EvalTables& tables, Value& margin, TraceSummary& summary);
