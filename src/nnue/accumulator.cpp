#include "nnue/accumulator.h"

#include "nnue/simd.h"

namespace nnue {

namespace portable {

void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden) {
  for (int i = 0; i < hidden; ++i) {
    int16_t v = bias[i];
    for (int k = 0; k < count; ++k) v = static_cast<int16_t>(v + rows[k][i]);
    out[i] = v;
  }
}

void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden) {
  for (int i = 0; i < hidden; ++i) {
    int16_t v = in[i];
    for (int k = 0; k < addedCount; ++k) v = static_cast<int16_t>(v + added[k][i]);
    for (int k = 0; k < removedCount; ++k) v = static_cast<int16_t>(v - removed[k][i]);
    out[i] = v;
  }
}

}  // namespace portable

#if defined(KESTRUN_NNUE_VECTOR)

namespace {

// A tile of Regs registers stays in registers while every row is added, so
// a rebuild reads each row once and writes the sums once.
template <int Regs>
void buildTile(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
               int offset) {
  VecI16 acc[Regs];
  for (int r = 0; r < Regs; ++r) acc[r] = vecLoad(bias + offset + r * LanesI16);
  for (int k = 0; k < count; ++k) {
    const int16_t* row = rows[k] + offset;
    for (int r = 0; r < Regs; ++r) acc[r] = vecAdd16(acc[r], vecLoad(row + r * LanesI16));
  }
  for (int r = 0; r < Regs; ++r) vecStore(out + offset + r * LanesI16, acc[r]);
}

// The whole tiles of 16 registers (all there are), then what is left in
// halving tiles, so that no hidden size needs a scalar tail.
template <int Regs>
void buildTiles(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                int hidden, int& offset) {
  while (hidden - offset >= Regs * LanesI16) {
    buildTile<Regs>(out, bias, rows, count, offset);
    offset += Regs * LanesI16;
  }
  if constexpr (Regs > 1) buildTiles<Regs / 2>(out, bias, rows, count, hidden, offset);
}

// The row counts are template arguments: the search's updates are one of a
// few fixed shapes, and each loop body is then straight-line code.
template <int Added, int Removed>
void updateFixed(int16_t* out, const int16_t* in, const int16_t* const* added,
                 const int16_t* const* removed, int hidden) {
  for (int i = 0; i < hidden; i += LanesI16) {
    VecI16 v = vecLoad(in + i);
    for (int k = 0; k < Added; ++k) v = vecAdd16(v, vecLoad(added[k] + i));
    for (int k = 0; k < Removed; ++k) v = vecSub16(v, vecLoad(removed[k] + i));
    vecStore(out + i, v);
  }
}

template <int Added>
void updateWithAdded(int16_t* out, const int16_t* in, const int16_t* const* added,
                     const int16_t* const* removed, int removedCount, int hidden) {
  switch (removedCount) {
    case 0: return updateFixed<Added, 0>(out, in, added, removed, hidden);
    case 1: return updateFixed<Added, 1>(out, in, added, removed, hidden);
    default: return updateFixed<Added, 2>(out, in, added, removed, hidden);
  }
}

}  // namespace

void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden) {
  int offset = 0;
  buildTiles<16>(out, bias, rows, count, hidden, offset);
}

void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden) {
  switch (addedCount) {
    case 0: return updateWithAdded<0>(out, in, added, removed, removedCount, hidden);
    case 1: return updateWithAdded<1>(out, in, added, removed, removedCount, hidden);
    default: return updateWithAdded<2>(out, in, added, removed, removedCount, hidden);
  }
}

#else

void buildAccumulator(int16_t* out, const int16_t* bias, const int16_t* const* rows, int count,
                      int hidden) {
  portable::buildAccumulator(out, bias, rows, count, hidden);
}

void updateAccumulator(int16_t* out, const int16_t* in, const int16_t* const* added,
                       int addedCount, const int16_t* const* removed, int removedCount,
                       int hidden) {
  portable::updateAccumulator(out, in, added, addedCount, removed, removedCount, hidden);
}

#endif

}  // namespace nnue
