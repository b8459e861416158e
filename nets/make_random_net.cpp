// Writes a net of random weights:
//   kestrun_random_net FILE [SEED [HIDDEN [KING_BUCKETS [OUTPUT_BUCKETS [mirror]]]]]
// With king buckets given the net is of version 2 (randomNetKingBucket's
// layout), else of version 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "nnue/net_format.h"
#include "nnue/random_net.h"

namespace {

bool within(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 7 || (argc == 7 && std::strcmp(argv[6], "mirror") != 0)) {
    std::fprintf(stderr,
                 "usage: %s FILE [SEED [HIDDEN [KING_BUCKETS [OUTPUT_BUCKETS [mirror]]]]]\n",
                 argv[0]);
    return 2;
  }
  // A seed that is not a number reads as 0, which is used like any other.
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  nnue::RandomNetShape shape;
  if (argc > 3) shape.hidden = std::atoi(argv[3]);
  // With three arguments or fewer the version, bucket counts and mirror flag keep the defaults of
  // RandomNetShape.
  if (argc > 4) {
    shape.version = 2;
    shape.kingBuckets = std::atoi(argv[4]);
    shape.outputBuckets = argc > 5 ? std::atoi(argv[5]) : 1;
    // The word itself was compared at the top, so its presence is enough here.
    shape.mirror = argc > 6;
  }
  namespace format = nnue::format;
  // Zero and negative multiples pass the remainder test, so the range is needed too. It also
  // catches text that is no number, which atoi turns into 0.
  if (shape.hidden % format::HiddenStep != 0 || !within(shape.hidden, 1, format::MaxHidden) ||
      !within(shape.kingBuckets, 1, format::MaxKingBuckets) ||
      !within(shape.outputBuckets, 1, format::MaxOutputBuckets)) {
    std::fprintf(stderr,
                 "HIDDEN must be a positive multiple of %d up to %d, KING_BUCKETS 1 to %d, "
                 "OUTPUT_BUCKETS 1 to %d\n",
                 format::HiddenStep, format::MaxHidden, format::MaxKingBuckets,
                 format::MaxOutputBuckets);
    return 2;
  }
  const auto bytes = nnue::randomNetFile(seed, shape);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A file that would not open has already put the stream in a failed state, and write() then does
  // nothing, so opening needs no test of its own. Exit status 1 stands for the file, 2 for the
  // arguments.
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
