// An int16 array on whole cache lines, so that no vector load of a weight
// row or an accumulator straddles two lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace nnue {

struct FreeCacheAligned {
  void operator()(int16_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
};

using AlignedBuffer = std::unique_ptr<int16_t[], FreeCacheAligned>;

inline AlignedBuffer allocateAligned(size_t count) {
  return AlignedBuffer(
      static_cast<int16_t*>(::operator new[](count * sizeof(int16_t), std::align_val_t{64})));
}

}  // namespace nnue
