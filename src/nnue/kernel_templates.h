// The vector kernels, written once over an instruction set's operations V
// (vector_ops.h) and instantiated by each kernels_*.cpp. Each loop runs over
// whole vectors of V, and what is left, fewer values than V has lanes,
// takes V::Tail's narrower vectors.
#pragma once

#include <cstdint>
#include <type_traits>

#include "nnue/net_format.h"
#include "nnue/vector_ops.h"

namespace nnue::kernels {

template <class V>
constexpr bool HasTail = !std::is_same_v<typename V::Tail, vector::NoTail>;

// A tile of Regs registers stays in registers while every row is added and
// subtracted, so each row is read once and the sums written once (to out,
// and to copy when there is one).
template <class V, int Regs>
void tile(int16_t* out, int16_t* copy, const int16_t* in, const int16_t* const* added,
          int addedCount, const int16_t* const* removed, int removedCount, int offset) {
  typename V::Vec acc[Regs];
  for (int r = 0; r < Regs; ++r) acc[r] = V::load(in + offset + r * V::Lanes);
  for (int k = 0; k < addedCount; ++k)
    for (int r = 0; r < Regs; ++r)
      acc[r] = V::add16(acc[r], V::load(added[k] + offset + r * V::Lanes));
  for (int k = 0; k < removedCount; ++k)
    for (int r = 0; r < Regs; ++r)
      acc[r] = V::sub16(acc[r], V::load(removed[k] + offset + r * V::Lanes));
  for (int r = 0; r < Regs; ++r) V::store(out + offset + r * V::Lanes, acc[r]);
  if (copy)
    for (int r = 0; r < Regs; ++r) V::store(copy + offset + r * V::Lanes, acc[r]);
}

// The whole tiles of 16 registers, then what is left in halving tiles, then
// the narrower vectors' tail.
template <class V, int Regs = 16>
void tiles(int16_t* out, int16_t* copy, const int16_t* in, const int16_t* const* added,
           int addedCount, const int16_t* const* removed, int removedCount, int hidden,
           int offset) {
  while (hidden - offset >= Regs * V::Lanes) {
    tile<V, Regs>(out, copy, in, added, addedCount, removed, removedCount, offset);
    offset += Regs * V::Lanes;
  }
  if constexpr (Regs > 1)
    tiles<V, Regs / 2>(out, copy, in, added, addedCount, removed, removedCount, hidden, offset);
  else if constexpr (HasTail<V>)
    if (offset < hidden)
      tiles<typename V::Tail, 1>(out, copy, in, added, addedCount, removed, removedCount, hidden,
                                 offset);
}

template <class V>
void build(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count, int hidden) {
  tiles<V>(out, nullptr, bias, rows, count, nullptr, 0, hidden, 0);
}

template <class V>
void refresh(int16_t* cached, int16_t* out, const int16_t* const* added, int addedCount,
             const int16_t* const* removed, int removedCount, int hidden) {
  tiles<V>(cached, out, cached, added, addedCount, removed, removedCount, hidden, 0);
}

// The row counts are template arguments: the search's updates are one of a
// few fixed shapes, and each loop body is then straight-line code.
template <class V, int Added, int Removed>
void updateFixed(int16_t* out, const int16_t* in, const int16_t* const* added,
                 const int16_t* const* removed, int hidden, int offset) {
  for (; hidden - offset >= V::Lanes; offset += V::Lanes) {
    typename V::Vec v = V::load(in + offset);
    for (int k = 0; k < Added; ++k) v = V::add16(v, V::load(added[k] + offset));
    for (int k = 0; k < Removed; ++k) v = V::sub16(v, V::load(removed[k] + offset));
    V::store(out + offset, v);
  }
  if constexpr (HasTail<V>)
    if (offset < hidden)
      updateFixed<typename V::Tail, Added, Removed>(out, in, added, removed, hidden, offset);
}

template <class V, int Added>
void updateWithAdded(int16_t* out, const int16_t* in, const int16_t* const* added,
                     const int16_t* const* removed, int removedCount, int hidden) {
  switch (removedCount) {
    case 0: return updateFixed<V, Added, 0>(out, in, added, removed, hidden, 0);
    case 1: return updateFixed<V, Added, 1>(out, in, added, removed, hidden, 0);
    default: return updateFixed<V, Added, 2>(out, in, added, removed, hidden, 0);
  }
}

template <class V>
void update(int16_t* out, const int16_t* in, const int16_t* const* added, int addedCount,
            const int16_t* const* removed, int removedCount, int hidden) {
  switch (addedCount) {
    case 0: return updateWithAdded<V, 0>(out, in, added, removed, removedCount, hidden);
    case 1: return updateWithAdded<V, 1>(out, in, added, removed, removedCount, hidden);
    default: return updateWithAdded<V, 2>(out, in, added, removed, removedCount, hidden);
  }
}

// Each int32 lane gains at most 2 * 255 * 255 * 127 a step; a block of 512
// values gives a lane at most 64 steps (SSE2's 4 int32 lanes), far below
// 2^31, and the block's lanes are then added up in 64 bits.
constexpr int BlockValues = 512;

template <class V>
int64_t perspectiveSum(const int16_t* acc, const int16_t* weights, int begin, int end) {
  const typename V::Vec zero = V::set16(0), ceiling = V::set16(format::QA);
  const int whole = begin + (end - begin) / V::Lanes * V::Lanes;
  int64_t sum = 0;
  for (int block = begin; block < whole; block += BlockValues) {
    const int blockEnd = whole - block < BlockValues ? whole : block + BlockValues;
    typename V::Vec lanes = V::zero32();
    for (int i = block; i < blockEnd; i += V::Lanes) {
      const typename V::Vec v = V::min16(V::max16(V::load(acc + i), zero), ceiling);
      lanes = V::add32(lanes, V::maddPairs(V::mulLo16(v, V::load(weights + i)), v));
    }
    sum += V::sum32(lanes);
  }
  if constexpr (HasTail<V>)
    if (whole < end) sum += perspectiveSum<typename V::Tail>(acc, weights, whole, end);
  return sum;
}

template <class V>
int64_t outputSum(const int16_t* us, const int16_t* them, const int16_t* weights, int hidden) {
  return perspectiveSum<V>(us, weights, 0, hidden) +
         perspectiveSum<V>(them, weights + hidden, 0, hidden);
}

}  // namespace nnue::kernels
