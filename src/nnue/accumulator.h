// The accumulator kernels: a perspective's hidden-layer sums built from the
// bias and the rows of the features present, or brought from other sums by
// the rows a move adds and removes, in one pass over the values. Every sum
// is int16 and wraps as int16 does, so the order of the rows never changes
// the result and an update equals a rebuild exactly. The portable functions
// are the reference every vector path must match (kernels.h).
#pragma once

#include <cstdint>

namespace nnue {

constexpr int MaxRowsAdded = 2;
constexpr int MaxRowsRemoved = 2;

// out = bias + the sum of `count` rows of `hidden` values.
void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden);
// out = in + the added rows - the removed rows; out may be in. At most
// MaxRowsAdded and MaxRowsRemoved rows.
void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden);
// cached += the added rows - the removed rows, any number of each, and out
// = the result: a refresh from the cache, which keeps the new sums too.
void refreshAccumulator(int16_t* cached, int16_t* out, const int16_t* const* added,
                        int addedCount, const int16_t* const* removed, int removedCount,
                        int hidden);

namespace portable {
void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden);
void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden);
void refreshAccumulator(int16_t* cached, int16_t* out, const int16_t* const* added,
                        int addedCount, const int16_t* const* removed, int removedCount,
                        int hidden);
}  // namespace portable

}  // namespace nnue
