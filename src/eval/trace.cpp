/*
 * Evaluates a position with recording on and prints the recorded terms as a text table.
 * traceEvaluation writes the closing lines first and sets them aside, then writes the rows and
 * appends those lines at the end. One stream serves both steps, so sign and precision settings
 * carry over from one to the next.
 */
#include "eval/trace.h"

#include <iomanip>
#include <sstream>

#include "eval/evaluate.h"

namespace {

double toPawns(Value v) { return v / 198.0; }

// Rows whose term is a single figure for both sides take it from the White slot and show dashes in
// the colour columns. The others switch the plus sign off for the colours and on for the
// difference, which leaves it on for a row of dashes that follows.
void writeRow(std::ostringstream& out, const TraceSummary& summary, const char* label,
              TraceTerm t) {
  Score w = summary.terms[White][t], b = summary.terms[Black][t];
  out << std::setw(20) << label;
  if (t == TracePawns || t == TraceMaterialPsq || t == TraceImbalance || t == TraceUnstoppable ||
      t == TraceTotal) {
    out << " |   ---   --- |   ---   --- | " << std::setw(6) << toPawns(mgValue(w)) << " "
        << std::setw(6) << toPawns(egValue(w)) << " \n";
    return;
  }
  Score d = scoreSub(w, b);
  out << " | " << std::noshowpos << std::setw(5) << toPawns(mgValue(w)) << " " << std::setw(5)
      << toPawns(egValue(w)) << " | " << std::setw(5) << toPawns(mgValue(b)) << " " << std::setw(5)
      << toPawns(egValue(b)) << " | " << std::showpos << std::setw(6) << toPawns(mgValue(d)) << " "
      << std::setw(6) << toPawns(egValue(d)) << " \n";
}

}  // namespace

// The summary lines switch the sign off and the table that follows keeps
// that state for its first rows, so the stream is shared on purpose.
std::string traceEvaluation(Position& pos, const EvalWeights& weights) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(2) << std::showpoint << std::showpos;

  // Tables of its own: a fresh cache gives the same values as a search's.
  EvalTables tables;
  tables.allocate();
  tables.weights = weights;
  Value margin;
  TraceSummary summary;
  evaluateTraced(pos, tables, margin, summary);
  // After an early return these lines are left out, while the table is still printed, with zeros
  // in the rows not recorded. A phase of 96 prints as 75% MG and 25% EG, a scale of 32 as 50%.
  if (summary.complete) {
    out << "\nUncertainty margin: White: " << toPawns(summary.margins[White])
        << ", Black: " << toPawns(summary.margins[Black]) << "\nScaling: " << std::noshowpos
        << std::setw(6) << 100.0 * summary.phase / 128.0 << "% MG, " << std::setw(6)
        << 100.0 * (1.0 - summary.phase / 128.0) << "% * " << std::setw(6)
        << 100.0 * summary.scale / 64.0 << "% EG.\n"
        << "Total evaluation: " << toPawns(summary.value);
  }
  std::string totals = out.str();
  // This clears the text but keeps the format flags, among them the sign state left by the
  // summary.
  out.str("");

  out << std::setw(21) << "Eval term "
      << "|    White    |    Black    |     Total     \n"
      << "                     |   MG    EG  |   MG    EG  |   MG     EG   \n"
      << "---------------------+-------------+-------------+---------------\n";
  writeRow(out, summary, "Material, PST, Tempo", TraceMaterialPsq);
  writeRow(out, summary, "Material imbalance", TraceImbalance);
  writeRow(out, summary, "Pawns", TracePawns);
  writeRow(out, summary, "Knights", TraceKnights);
  writeRow(out, summary, "Bishops", TraceBishops);
  writeRow(out, summary, "Rooks", TraceRooks);
  writeRow(out, summary, "Queens", TraceQueens);
  writeRow(out, summary, "Mobility", TraceMobility);
  writeRow(out, summary, "King safety", TraceKingSafety);
  writeRow(out, summary, "Threats", TraceThreats);
  writeRow(out, summary, "Passed pawns", TracePassedPawns);
  writeRow(out, summary, "Unstoppable pawns", TraceUnstoppable);
  writeRow(out, summary, "Space", TraceSpace);
  out << "---------------------+-------------+-------------+---------------\n";
  writeRow(out, summary, "Total", TraceTotal);
  out << totals;
  return out.str();
}
