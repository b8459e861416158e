/*
 * Blends search-minus-static differences into one running average per side and pawn-key slot,
 * which later static values get added back; keys with equal low bits share a slot.
 */
#include "search/correction.h"

#include <algorithm>

#include "search/tuning.h"

CorrectionHistory::CorrectionHistory() : entries_(new int16_t[2 * Size]()) {}

void CorrectionHistory::reset() { std::fill_n(entries_.get(), 2 * Size, int16_t(0)); }

Value CorrectionHistory::corrected(Color c, Key pawnKey, Value raw) const {
  if (raw >= ValueKnownWin || raw <= -ValueKnownWin) return raw;
  // Entries are in CorrectionGrain-ths; division truncates towards zero, so smaller ones change
  // nothing.
  const Value v = raw + entry(c, pawnKey) / CorrectionGrain;
  return std::clamp(v, Value(-ValueKnownWin + 1), Value(ValueKnownWin - 1));
}

void CorrectionHistory::update(Color c, Key pawnKey, Depth depth, Value searched, Value eval) {
  const int diff = std::clamp((searched - eval) * CorrectionGrain, -CorrectionMax, CorrectionMax);
  const int weight = std::min(depth / OnePly + 1, CorrectionMaxWeight);
  int16_t& e = entry(c, pawnKey);
  // Old entry and clamped diff share CorrectionWeightScale between them, making this a weighted
  // average.
  e = int16_t((e * (CorrectionWeightScale - weight) + diff * weight) / CorrectionWeightScale);
}
