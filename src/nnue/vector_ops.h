// The one place that knows the vector widths: each instruction set's few
// operations on int16 lanes, which kernel_templates.h is written against.
// Only the files of the vector kernels include this, each compiled with its
// instruction set enabled, which makes its struct available. The structs
// have internal linkage, so that the kernels instantiated in a file built
// for AVX-512 can never be taken for those of another file by the linker.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace nnue::vector {
namespace {

// A width with no narrower one behind it: the hidden width is a multiple
// of its lanes.
struct NoTail {};

#if defined(__SSE2__)
struct Sse2 {
  using Vec = __m128i;
  using Tail = NoTail;
  static constexpr int Lanes = 8;
  static Vec load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const Vec*>(p)); }
  static void store(int16_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<Vec*>(p), v); }
  static Vec add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
  static Vec sub16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
  static Vec set16(int16_t x) { return _mm_set1_epi16(x); }
  static Vec min16(Vec a, Vec b) { return _mm_min_epi16(a, b); }
  static Vec max16(Vec a, Vec b) { return _mm_max_epi16(a, b); }
  static Vec mulLo16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
  // Adjacent int16 products summed in pairs into int32 lanes.
  static Vec maddPairs(Vec a, Vec b) { return _mm_madd_epi16(a, b); }
  static Vec zero32() { return _mm_setzero_si128(); }
  static Vec add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
  static int64_t sum32(Vec v) {
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<Vec*>(lanes), v);
    return int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
  }
};
#endif

#if defined(__AVX2__)
struct Avx2 {
  using Vec = __m256i;
  using Tail = NoTail;
  static constexpr int Lanes = 16;
  static Vec load(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
  }
  static void store(int16_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
  static Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
  static Vec sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
  static Vec set16(int16_t x) { return _mm256_set1_epi16(x); }
  static Vec min16(Vec a, Vec b) { return _mm256_min_epi16(a, b); }
  static Vec max16(Vec a, Vec b) { return _mm256_max_epi16(a, b); }
  static Vec mulLo16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
  static Vec maddPairs(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
  static Vec zero32() { return _mm256_setzero_si256(); }
  static Vec add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
  // Every int32 lane widened before adding, so the total cannot overflow.
  static int64_t sum32(Vec v) {
    const __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)),
                                          _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
    alignas(32) int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<Vec*>(lanes), wide);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
  }
};
#endif

#if defined(__AVX512F__) && defined(__AVX512BW__)
// Hidden widths are multiples of 16, not 32: the last 16 values of an odd
// multiple take one AVX2 step.
struct Avx512 {
  using Vec = __m512i;
  using Tail = Avx2;
  static constexpr int Lanes = 32;
  static Vec load(const int16_t* p) { return _mm512_loadu_si512(p); }
  static void store(int16_t* p, Vec v) { _mm512_storeu_si512(p, v); }
  static Vec add16(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
  static Vec sub16(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
  static Vec set16(int16_t x) { return _mm512_set1_epi16(x); }
  static Vec min16(Vec a, Vec b) { return _mm512_min_epi16(a, b); }
  static Vec max16(Vec a, Vec b) { return _mm512_max_epi16(a, b); }
  static Vec mulLo16(Vec a, Vec b) { return _mm512_mullo_epi16(a, b); }
  static Vec maddPairs(Vec a, Vec b) { return _mm512_madd_epi16(a, b); }
  static Vec zero32() { return _mm512_setzero_si512(); }
  static Vec add32(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
  // The two halves' int32 lanes added first: a block of the output layer
  // gives a lane at most 16 steps of 2 * 255 * 255 * 127, so the sum of two
  // lanes stays far below 2^31; AVX2 then widens them. The halves are taken
  // through memory: GCC 12 takes the intrinsics that extract the upper half
  // for reads of an uninitialised value.
  static int64_t sum32(Vec v) {
    alignas(64) int32_t lanes[16];
    _mm512_store_si512(lanes, v);
    const auto half = [&lanes](int at) {
      return _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes + at));
    };
    return Avx2::sum32(_mm256_add_epi32(half(0), half(8)));
  }
};
#endif

}  // namespace
}  // namespace nnue::vector
