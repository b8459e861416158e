// A net's weights as the evaluator reads them, and the reader of the net
// file ("KSTRNNUE", version 1: a 32-byte header, the int16 feature weights
// and biases, the int16 output weights, the int32 output bias and a CRC-32
// of everything before it, all little-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "nnue/aligned_buffer.h"

namespace nnue {

constexpr int Inputs = 768;
constexpr int MaxHidden = 2048;
constexpr int HiddenStep = 16;  // the widest vector's lanes, so no kernel needs a tail
constexpr int QA = 255;
constexpr int QB = 64;
constexpr int HeaderBytes = 32;

// The file size of a net with a hidden layer of `hidden`.
constexpr size_t netFileSize(int hidden) {
  const size_t h = static_cast<size_t>(hidden);
  return HeaderBytes + 2 * Inputs * h + 2 * h + 4 * h + 4 + 4;
}

// CRC-32 as zlib computes it (reflected 0xEDB88320, initial and final xor
// 0xFFFFFFFF).
uint32_t crc32(const unsigned char* data, size_t size);

class Network {
 public:
  Network() = default;
  Network(Network&&) = default;
  Network& operator=(Network&&) = default;

  // Replaces this net by the one in the block, or, when the block is not a
  // valid net, returns false, says why in `problem` and leaves this net as
  // it was.
  bool read(const unsigned char* data, size_t size, std::string& problem);
  bool readFile(const std::string& path, std::string& problem);

  bool empty() const { return hidden_ == 0; }
  int hidden() const { return hidden_; }
  int64_t scale() const { return scale_; }
  const int16_t* featureWeights(int feature) const { return weights_.get() + feature * hidden_; }
  const int16_t* featureBias() const { return bias_.get(); }
  // The first hidden() apply to the side to move's accumulator.
  const int16_t* outputWeights() const { return outputWeights_.get(); }
  int32_t outputBias() const { return outputBias_; }
  // Every output weight within [-127, 127], as the vector output path needs.
  bool smallOutputWeights() const { return smallOutputWeights_; }

 private:
  int hidden_ = 0;
  int64_t scale_ = 0;
  AlignedBuffer weights_;
  AlignedBuffer bias_;
  AlignedBuffer outputWeights_;
  int32_t outputBias_ = 0;
  bool smallOutputWeights_ = true;
};

}  // namespace nnue
