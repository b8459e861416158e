// A net of the right format with deterministic random weights: the tests'
// net, whose values need not be good, only varied. The same seed and shape
// give the same bytes on every machine.
#pragma once

#include <cstdint>
#include <vector>

namespace nnue {

struct RandomNetShape {
  int hidden = 256;
  // Output weights are drawn from [-outputRange, outputRange]: up to 127
  // for the kernels' extremes, small for values of a few hundred centipawns.
  int outputRange = 8;
  // Version 1 (one bucket of each kind), or version 2 with these buckets.
  int version = 1;
  int kingBuckets = 1;
  bool mirror = false;
  int outputBuckets = 1;
};

// Version 2's king buckets, by the own king's square seen from its side:
// each square of the first rank, then pairs of the second, then whole ranks
// further up, in that order, squeezed into `buckets` (mirrored: files a to
// d only). Many king moves near the back rank change the bucket, as in the
// nets trained here.
int randomNetKingBucket(int square, int buckets, bool mirror);

std::vector<unsigned char> randomNetFile(uint64_t seed, RandomNetShape shape);

}  // namespace nnue
