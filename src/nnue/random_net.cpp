#include "nnue/random_net.h"

#include "nnue/net_format.h"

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

int randomNetKingBucket(int square, int buckets, bool mirror) {
  const int file = square & 7, rank = square >> 3;
  const int files = mirror ? 4 : 8;
  // Zones: the first rank square by square, the second in pairs, then a
  // rank each.
  int zone;
  if (rank == 0)
    zone = file;
  else if (rank == 1)
    zone = files + file / 2;
  else
    zone = files + files / 2 + rank - 2;
  const int zones = files + files / 2 + 6;
  return zone * buckets / zones;
}

// Feature weights of a few dozen and biases around a third of QA put a
// typical accumulator, some thirty rows summed, across the clipped range:
// some sums negative, some saturated, most in between.
std::vector<unsigned char> randomNetFile(uint64_t seed, RandomNetShape shape) {
  Random random(seed);
  format::Shape s;
  s.kingBuckets = shape.version == 1 ? 1 : shape.kingBuckets;
  s.mirror = shape.version != 1 && shape.mirror;
  s.hidden = shape.hidden;
  s.outputBuckets = shape.version == 1 ? 1 : shape.outputBuckets;
  const uint32_t version = shape.version == 1 ? format::Version1 : format::Version2;
  const int h = s.hidden;
  std::vector<unsigned char> out;
  out.reserve(format::fileBytes(s, version));
  for (char c : format::Magic) out.push_back(static_cast<unsigned char>(c));
  if (version == format::Version1) {
    for (uint32_t field : {version, uint32_t(format::InputsPerBucket), uint32_t(h),
                           uint32_t(format::QA), uint32_t(format::QB), 400u})
      put32(out, field);
  } else {
    for (uint32_t field : {version, uint32_t(format::InputsPerBucket), uint32_t(s.kingBuckets),
                           s.mirror ? format::FlagMirror : 0u})
      put32(out, field);
    // Mirrored, files e to h are never read: 0 there.
    for (int square = 0; square < 64; ++square) {
      const bool read = !s.mirror || (square & 7) < 4;
      const int bucket = read ? randomNetKingBucket(square, s.kingBuckets, s.mirror) : 0;
      out.push_back(static_cast<unsigned char>(bucket));
    }
    for (uint32_t field : {uint32_t(h), uint32_t(s.outputBuckets), format::ActivationSCReLU,
                           uint32_t(format::QA), uint32_t(format::QB), 400u})
      put32(out, field);
  }
  for (int i = 0; i < s.kingBuckets * format::InputsPerBucket * h; ++i)
    put16(out, random.between(-48, 48));
  for (int i = 0; i < h; ++i) put16(out, random.between(0, 160));
  for (int i = 0; i < s.outputBuckets * 2 * h; ++i)
    put16(out, random.between(-shape.outputRange, shape.outputRange));
  constexpr int MaxBias = format::QA * format::QB;
  for (int b = 0; b < s.outputBuckets; ++b)
    put32(out, static_cast<uint32_t>(random.between(-MaxBias, MaxBias)));
  put32(out, format::crc32(out.data(), out.size()));
  return out;
}

}  // namespace nnue
