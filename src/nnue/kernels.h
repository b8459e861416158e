// Every instruction set's kernels side by side, for the tests that prove
// each path the processor runs gives the portable path's sums bit for bit.
// The engine does not choose among them at run time: its kernels
// (accumulator.h, output.h) are the build's own, the widest its compiler
// flags allow (AVX-512BW, AVX2, SSE2, else portable).
#pragma once

#include <cstdint>
#include <span>

namespace nnue {

struct KernelSet {
  const char* name;
  bool (*supported)();  // whether this processor runs it
  void (*build)(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                int hidden);
  void (*update)(int16_t* out, const int16_t* in, const int16_t* const* added, int addedCount,
                 const int16_t* const* removed, int removedCount, int hidden);
  void (*refresh)(int16_t* cached, int16_t* out, const int16_t* const* added, int addedCount,
                  const int16_t* const* removed, int removedCount, int hidden);
  // Only for output weights within [-127, 127].
  int64_t (*outputSum)(const int16_t* us, const int16_t* them, const int16_t* weights,
                       int hidden);
};

// The portable set first, then every vector set compiled in, whether or
// not this processor runs it.
std::span<const KernelSet> kernelSets();

// The vector sets, each compiled in a file of its own with its instruction
// set enabled (kernels_*.cpp).
#define KESTRUN_DECLARE_KERNELS(ns)                                                             \
  namespace ns {                                                                                \
  void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows,         \
                        int count, int hidden);                                                 \
  void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,         \
                         int addedCount, const int16_t* const* removed, int removedCount,      \
                         int hidden);                                                           \
  void refreshAccumulator(int16_t* cached, int16_t* out, const int16_t* const* added,          \
                          int addedCount, const int16_t* const* removed, int removedCount,     \
                          int hidden);                                                          \
  int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights,            \
                    int hidden);                                                                \
  }

#if defined(__x86_64__)
#define KESTRUN_NNUE_X86 1
KESTRUN_DECLARE_KERNELS(sse2)
KESTRUN_DECLARE_KERNELS(avx2)
KESTRUN_DECLARE_KERNELS(avx512)
#endif

#undef KESTRUN_DECLARE_KERNELS

namespace portable {}

// The engine's own kernels, as the build's flags choose them (read in the
// files compiled with those flags only: a kernels_*.cpp sees its own).
#if defined(KESTRUN_NNUE_X86) && defined(__AVX512F__) && defined(__AVX512BW__)
namespace built = avx512;
constexpr const char* BuiltPathName = "AVX-512";
#elif defined(KESTRUN_NNUE_X86) && defined(__AVX2__)
namespace built = avx2;
constexpr const char* BuiltPathName = "AVX2";
#elif defined(KESTRUN_NNUE_X86)
namespace built = sse2;
constexpr const char* BuiltPathName = "SSE2";
#else
namespace built = portable;
constexpr const char* BuiltPathName = "portable";
#endif

}  // namespace nnue
