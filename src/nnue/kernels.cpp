#include "nnue/kernels.h"

#include "nnue/accumulator.h"
#include "nnue/output.h"

namespace nnue {

namespace {

bool always() { return true; }

#if defined(KESTRUN_NNUE_X86)
// The processor's and the system's support (the system must save the wide
// registers): the compiler's check reads both.
bool hasAvx2() { return __builtin_cpu_supports("avx2"); }
bool hasAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#endif

constexpr KernelSet Sets[] = {
    {"portable", always, portable::buildAccumulator, portable::updateAccumulator,
     portable::refreshAccumulator, portable::outputSum},
#if defined(KESTRUN_NNUE_X86)
    {"SSE2", always, sse2::buildAccumulator, sse2::updateAccumulator, sse2::refreshAccumulator,
     sse2::outputSum},
    {"AVX2", hasAvx2, avx2::buildAccumulator, avx2::updateAccumulator, avx2::refreshAccumulator,
     avx2::outputSum},
    {"AVX-512", hasAvx512, avx512::buildAccumulator, avx512::updateAccumulator,
     avx512::refreshAccumulator, avx512::outputSum},
#endif
};

}  // namespace

std::span<const KernelSet> kernelSets() { return Sets; }

}  // namespace nnue
