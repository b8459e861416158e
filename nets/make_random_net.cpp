// Writes a net of random weights: kestrun_random_net FILE [SEED [HIDDEN]].
// nets/default.nnue was made with the defaults, until a trained net
// replaces it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "nnue/network.h"
#include "nnue/random_net.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: %s FILE [SEED [HIDDEN]]\n", argv[0]);
    return 2;
  }
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  nnue::RandomNetShape shape;
  if (argc > 3) shape.hidden = std::atoi(argv[3]);
  if (shape.hidden <= 0 || shape.hidden % nnue::HiddenStep != 0 ||
      shape.hidden > nnue::MaxHidden) {
    std::fprintf(stderr, "HIDDEN must be a positive multiple of %d up to %d\n", nnue::HiddenStep,
                 nnue::MaxHidden);
    return 2;
  }
  const auto bytes = nnue::randomNetFile(seed, shape);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
