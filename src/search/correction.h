// Correction history: how far the searches of positions with a given pawn
// structure have come out from their static values, per side to move. The
// static value of a later position with the same structure moves by the
// learned amount, so that the pruning and extension tests that compare it
// with the window see a better estimate where the evaluation keeps
// misjudging a structure. Each search thread keeps its own; only the owner
// reads or writes it.
#pragma once

#include <cstdint>
#include <memory>

#include "board/types.h"

class CorrectionHistory {
 public:
  static constexpr int Size = 16384;  // entries per side, a power of two

  CorrectionHistory();

  void reset();
  // The static value raw corrected for the structure; a known win or loss
  // is left alone, and a correction never makes one.
  Value corrected(Color c, Key pawnKey, Value raw) const;
  // A search of the given depth found `searched` where the static value
  // (already corrected) was `eval`: the entry moves towards the difference,
  // the more so the deeper the search.
  void update(Color c, Key pawnKey, Depth depth, Value searched, Value eval);

 private:
  int16_t& entry(Color c, Key pawnKey) const {
    return entries_[c * Size + (pawnKey & (Size - 1))];
  }
  std::unique_ptr<int16_t[]> entries_;
};
