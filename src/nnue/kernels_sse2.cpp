// The SSE2 kernels, which every x86-64 processor runs: the build's own
// flags are enough for them.
#include "nnue/kernels.h"

#if defined(KESTRUN_NNUE_X86)

#include "nnue/kernel_templates.h"

namespace nnue::sse2 {

// The four functions here repeat the names and parameters of those in nnue::avx512 and differ in
// the vector type alone, so a changed signature has to change in both.
void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden) {
  kernels::build<vector::Sse2>(out, bias, rows, count, hidden);
}

void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden) {
  kernels::update<vector::Sse2>(out, in, added, addedCount, removed, removedCount, hidden);
}

// Both `cached` and `out` are writable, and no bias is passed, unlike in buildAccumulator.
void refreshAccumulator(int16_t* cached, int16_t* out, const int16_t* const* added,
                        int addedCount, const int16_t* const* removed, int removedCount,
                        int hidden) {
  kernels::refresh<vector::Sse2>(cached, out, added, addedCount, removed, removedCount, hidden);
}

// `weights` holds 2 * hidden values, the first half for `us`; bucketSum takes the vector path only
// with weights or halves within 127.
int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden) {
  return kernels::outputSum<vector::Sse2>(us, them, weights, hidden);
}

}  // namespace nnue::sse2

#endif
