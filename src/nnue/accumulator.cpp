/*
 * Sums 16-bit weight rows into an accumulator: from the bias, from another accumulator, or by
 * bringing a cached one up to date. The portable loops finish one element across all rows before
 * the next. The functions after them pass their arguments on to built.
 */
#include "nnue/accumulator.h"

#include "nnue/kernels.h"

namespace nnue {

namespace portable {

void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden) {
  for (int i = 0; i < hidden; ++i) {
    int16_t v = bias[i];
    // The cast wraps modulo 65536, so the order of rows cannot change the result.
    for (int k = 0; k < count; ++k) v = static_cast<int16_t>(v + rows[k][i]);
    out[i] = v;
  }
}

// Each in[i] is read before out[i] is written, so this loop also works in place.
void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden) {
  for (int i = 0; i < hidden; ++i) {
    int16_t v = in[i];
    for (int k = 0; k < addedCount; ++k) v = static_cast<int16_t>(v + added[k][i]);
    // An intermediate overflow cancels out: 32767 plus 1 wraps to -32768, and removing 1 gives
    // 32767 again.
    for (int k = 0; k < removedCount; ++k) v = static_cast<int16_t>(v - removed[k][i]);
    out[i] = v;
  }
}

void refreshAccumulator(int16_t* cached, int16_t* out, const int16_t* const* added,
                        int addedCount, const int16_t* const* removed, int removedCount,
                        int hidden) {
  for (int i = 0; i < hidden; ++i) {
    int16_t v = cached[i];
    for (int k = 0; k < addedCount; ++k) v = static_cast<int16_t>(v + added[k][i]);
    for (int k = 0; k < removedCount; ++k) v = static_cast<int16_t>(v - removed[k][i]);
    // Storing the result in cached too means the next refresh must list only the differences from
    // this one.
    cached[i] = out[i] = v;
  }
}

}  // namespace portable

void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden) {
  // The qualifier matters: an unqualified call would find this function itself and recurse.
  built::buildAccumulator(out, bias, rows, count, hidden);
}

void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden) {
  built::updateAccumulator(out, in, added, addedCount, removed, removedCount, hidden);
}

void refreshAccumulator(int16_t* cached, int16_t* out, const int16_t* const* added,
                        int addedCount, const int16_t* const* removed, int removedCount,
                        int hidden) {
  built::refreshAccumulator(cached, out, added, addedCount, removed, removedCount, hidden);
}

}  // namespace nnue
