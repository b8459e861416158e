/*
 * Clears a search thread's history tables, allocates the continuation tables and keeps the gain
 * estimates. The continuation tables live apart on the heap: until allocate has run, reset skips
 * them and continuation() answers with the zeros of NoContinuation.
 */
#include "search/history.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

const PieceToHistory NoContinuation{};

namespace {

constexpr int ContinuationTables = 2;

template <class Table>
void clearEntries(Table& t) {
  // The nested arrays are filled as one flat run of entries, so the size must divide evenly.
  static_assert(sizeof(Table) % sizeof(HistoryEntry) == 0);
  std::fill_n(reinterpret_cast<HistoryEntry*>(&t), sizeof(Table) / sizeof(HistoryEntry), 0);
}

}  // namespace

void HistoryTable::allocate() {
  static_assert(std::is_trivially_default_constructible_v<PieceToHistory> &&
                    std::is_trivially_destructible_v<PieceToHistory>,
                "entries are raw zeroed memory");
  if (continuations) return;
  // calloc hands back untouched zero pages: a search that starts many new
  // threads does not first clear their tables.
  continuations.reset(
      static_cast<ContinuationTable*>(std::calloc(ContinuationTables, sizeof(ContinuationTable))));
  if (!continuations) {
    std::fprintf(stderr, "Failed to allocate %zu bytes for history table.\n",
                 ContinuationTables * sizeof(ContinuationTable));
    std::exit(1);
  }
}

void HistoryTable::reset() {
  clearEntries(quiet);
  clearEntries(captures);
  std::fill_n(&gains[0][0], 16 * 64, 0);
  if (continuations)
    std::fill_n(reinterpret_cast<HistoryEntry*>(continuations.get()),
                ContinuationTables * sizeof(ContinuationTable) / sizeof(HistoryEntry), 0);
}

// Expects the move already made on pos: the mover is read from its destination square.
void HistoryTable::updateGain(const Position& pos, Move m, Value before, Value after) {
  if (m == NullMove || !isRealMove(m) || before == ValueNone || after == ValueNone) return;
  if (pos.capturedType() != NoPieceType || moveKind(m) != MoveNormal) return;
  Square to = moveTo(m);
  Piece p = pos.pieceOn(to);
  const int old = gains[p][to];
  const int gain = -(before + after);
  // A higher gain replaces the estimate at once; otherwise it sinks by at most one. With old 50,
  // before 20 and after -60 the gain is 40, so 49 is stored.
  gains[p][to] = gain > old - 1 ? gain : old - 1;
}
