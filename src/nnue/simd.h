// The one place that knows the vector width. The kernels are written once
// against these few operations on int16 lanes; AVX2 gives 16 lanes, SSE2
// (every x86-64) 8. Without either, HasVectorPath is false and the kernels
// use the portable code alone.
#pragma once

#include <cstdint>

#if defined(__AVX2__)
#include <immintrin.h>
#define KESTRUN_NNUE_VECTOR 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#define KESTRUN_NNUE_VECTOR 1
#endif

namespace nnue {

#if defined(__AVX2__)

constexpr bool HasVectorPath = true;
constexpr const char* VectorPathName = "AVX2";
using VecI16 = __m256i;
using VecI32 = __m256i;
constexpr int LanesI16 = 16;

inline VecI16 vecLoad(const int16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void vecStore(int16_t* p, VecI16 v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline VecI16 vecAdd16(VecI16 a, VecI16 b) { return _mm256_add_epi16(a, b); }
inline VecI16 vecSub16(VecI16 a, VecI16 b) { return _mm256_sub_epi16(a, b); }
inline VecI16 vecSet16(int16_t x) { return _mm256_set1_epi16(x); }
inline VecI16 vecMin16(VecI16 a, VecI16 b) { return _mm256_min_epi16(a, b); }
inline VecI16 vecMax16(VecI16 a, VecI16 b) { return _mm256_max_epi16(a, b); }
inline VecI16 vecMulLo16(VecI16 a, VecI16 b) { return _mm256_mullo_epi16(a, b); }
// Adjacent int16 products summed in pairs into int32 lanes.
inline VecI32 vecMaddPairs(VecI16 a, VecI16 b) { return _mm256_madd_epi16(a, b); }
inline VecI32 vecZero32() { return _mm256_setzero_si256(); }
inline VecI32 vecAdd32(VecI32 a, VecI32 b) { return _mm256_add_epi32(a, b); }
// Every int32 lane widened before adding, so the total cannot overflow.
inline int64_t vecSum32(VecI32 v) {
  const __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)),
                                        _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
  alignas(32) int64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), wide);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

#elif defined(__SSE2__)

constexpr bool HasVectorPath = true;
constexpr const char* VectorPathName = "SSE2";
using VecI16 = __m128i;
using VecI32 = __m128i;
constexpr int LanesI16 = 8;

inline VecI16 vecLoad(const int16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void vecStore(int16_t* p, VecI16 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline VecI16 vecAdd16(VecI16 a, VecI16 b) { return _mm_add_epi16(a, b); }
inline VecI16 vecSub16(VecI16 a, VecI16 b) { return _mm_sub_epi16(a, b); }
inline VecI16 vecSet16(int16_t x) { return _mm_set1_epi16(x); }
inline VecI16 vecMin16(VecI16 a, VecI16 b) { return _mm_min_epi16(a, b); }
inline VecI16 vecMax16(VecI16 a, VecI16 b) { return _mm_max_epi16(a, b); }
inline VecI16 vecMulLo16(VecI16 a, VecI16 b) { return _mm_mullo_epi16(a, b); }
inline VecI32 vecMaddPairs(VecI16 a, VecI16 b) { return _mm_madd_epi16(a, b); }
inline VecI32 vecZero32() { return _mm_setzero_si128(); }
inline VecI32 vecAdd32(VecI32 a, VecI32 b) { return _mm_add_epi32(a, b); }
inline int64_t vecSum32(VecI32 v) {
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return int64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
}

#else

constexpr bool HasVectorPath = false;
constexpr const char* VectorPathName = "none";

#endif

}  // namespace nnue
