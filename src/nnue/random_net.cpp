#include "nnue/random_net.h"

#include "nnue/network.h"

namespace nnue {

namespace {

// SplitMix64: standard library distributions differ between libraries, this
// does not.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int between(int low, int high) {
    return low + static_cast<int>(next() % static_cast<uint64_t>(high - low + 1));
  }

 private:
  uint64_t state_;
};

void put16(std::vector<unsigned char>& out, int v) {
  const auto u = static_cast<uint16_t>(v);
  out.push_back(static_cast<unsigned char>(u & 0xFF));
  out.push_back(static_cast<unsigned char>(u >> 8));
}

void put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

}  // namespace

// Feature weights of a few dozen and biases around a third of QA put a
// typical accumulator, some thirty rows summed, across the clipped range:
// some sums negative, some saturated, most in between.
std::vector<unsigned char> randomNetFile(uint64_t seed, RandomNetShape shape) {
  Random random(seed);
  const int h = shape.hidden;
  std::vector<unsigned char> out;
  out.reserve(netFileSize(h));
  for (char c : {'K', 'S', 'T', 'R', 'N', 'N', 'U', 'E'})
    out.push_back(static_cast<unsigned char>(c));
  for (uint32_t field : {1u, uint32_t(Inputs), uint32_t(h), uint32_t(QA), uint32_t(QB), 400u})
    put32(out, field);
  for (int i = 0; i < Inputs * h; ++i) put16(out, random.between(-48, 48));
  for (int i = 0; i < h; ++i) put16(out, random.between(0, 160));
  for (int i = 0; i < 2 * h; ++i) put16(out, random.between(-shape.outputRange, shape.outputRange));
  put32(out, static_cast<uint32_t>(random.between(-QA * QB, QA * QB)));
  put32(out, crc32(out.data(), out.size()));
  return out;
}

}  // namespace nnue
