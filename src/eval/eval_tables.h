// What one search thread's evaluations keep: material and pawn entries by
// key, and the weights its search started with. Each thread owns its set,
// so nothing needs a lock; fresh caches give the same values, only slower.
#pragma once

#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/weights.h"

struct EvalTables {
  MaterialInfoTable material;
  PawnInfoTable pawns;
  // The weights of the search this thread works for, set at its start; the
  // built-in ones (default options, White) until then.
  EvalWeights weights = buildEvalWeights(EvalOptions{}, White);

  // Zero-filled entries on the first call, kept afterwards. Prints "Failed
  // to allocate <n> bytes for hash table." on standard error and exits with
  // code 1 when memory is short.
  void allocate() {
    material.init();
    pawns.init();
  }

  // Cache hints for the entries the evaluation of a position with these
  // keys will read; changes nothing. The caller makes the move and knows
  // the keys first.
  void prefetch(Key pawnKey, Key materialKey) const {
    const char* p = reinterpret_cast<const char*>(pawns.slot(pawnKey));
    const char* m = reinterpret_cast<const char*>(material.slot(materialKey));
    __builtin_prefetch(p, 0, 0);
    __builtin_prefetch(p + 64, 0, 0);
    __builtin_prefetch(m, 0, 0);
    __builtin_prefetch(m + 64, 0, 0);
  }
};
