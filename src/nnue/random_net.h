// A net of the right format with deterministic random weights: the tests'
// net, whose values need not be good, only varied. The same seed and shape give the same bytes
// on every machine.
#pragma once

#include <cstdint>
#include <vector>

namespace nnue {

struct RandomNetShape {
  int hidden = 256;
  // Output weights are drawn from [-outputRange, outputRange]: up to 127
  // for the kernels' extremes, small for values of a few hundred centipawns.
  int outputRange = 8;
};

std::vector<unsigned char> randomNetFile(uint64_t seed, RandomNetShape shape);

}  // namespace nnue
