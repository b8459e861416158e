// The AVX-512BW kernels, in a file of their own compiled with AVX-512F and
// BW enabled (CMakeLists.txt), whatever the rest of the build targets.
#include "nnue/kernels.h"

#if defined(KESTRUN_NNUE_X86)

#include "nnue/kernel_templates.h"

namespace nnue::avx512 {

void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden) {
  kernels::build<vector::Avx512>(out, bias, rows, count, hidden);
}

void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden) {
  kernels::update<vector::Avx512>(out, in, added, addedCount, removed, removedCount, hidden);
}

void refreshAccumulator(int16_t* cached, int16_t* out, const int16_t* const* added,
                        int addedCount, const int16_t* const* removed, int removedCount,
                        int hidden) {
  kernels::refresh<vector::Avx512>(cached, out, added, addedCount, removed, removedCount, hidden);
}

int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden) {
  return kernels::outputSum<vector::Avx512>(us, them, weights, hidden);
}

}  // namespace nnue::avx512

#endif
