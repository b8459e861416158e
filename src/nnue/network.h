// A net's weights as the evaluator reads them, and the reader of the net
// file (both versions; the layout is in net_format.h). A version-1 net is
// read as one king bucket without mirroring and one output bucket, so the
// evaluator knows one shape only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "nnue/aligned_buffer.h"
#include "nnue/net_format.h"

namespace nnue {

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

  bool empty() const { return shape_.hidden == 0; }
  const format::Shape& shape() const { return shape_; }
  int hidden() const { return shape_.hidden; }
  uint32_t version() const { return version_; }
  int64_t scale() const { return scale_; }
  // A row of the hidden layer's weights, by format::featureIndex.
  const int16_t* featureWeights(int feature) const {
    return weights_.get() + size_t(feature) * size_t(shape_.hidden);
  }
  const int16_t* featureBias() const { return bias_.get(); }
  // An output bucket's 2 * hidden() weights; the first hidden() apply to the
  // side to move's accumulator.
  const int16_t* outputWeights(int bucket) const {
    return outputWeights_.get() + size_t(bucket) * 2 * size_t(shape_.hidden);
  }
  int32_t outputBias(int bucket) const { return outputBiases_[bucket]; }
  // format::outputBucket by a table, without its division.
  int outputBucket(int pieceCount) const { return outputBucketByCount_[pieceCount]; }
  // How the output sum is taken. The vector kernels multiply in int16 and
  // need every weight within format::VectorOutputRange. A finer net (up to
  // format::SplitOutputRange) is summed exactly as two such halves,
  // w = low + 128 * high; beyond that only the portable sum is exact.
  enum class OutputPath { Vector, Split, Portable };
  OutputPath outputPath() const { return outputPath_; }
  // The halves, for the split path only.
  const int16_t* outputLow(int bucket) const {
    return outputLow_.get() + size_t(bucket) * 2 * size_t(shape_.hidden);
  }
  const int16_t* outputHigh(int bucket) const {
    return outputHigh_.get() + size_t(bucket) * 2 * size_t(shape_.hidden);
  }

 private:
  format::Shape shape_;
  uint32_t version_ = 0;
  int64_t scale_ = 0;
  AlignedBuffer weights_;
  AlignedBuffer bias_;
  AlignedBuffer outputWeights_;
  AlignedBuffer outputLow_, outputHigh_;
  int32_t outputBiases_[format::MaxOutputBuckets] = {};
  uint8_t outputBucketByCount_[33] = {};
  OutputPath outputPath_ = OutputPath::Vector;
};

}  // namespace nnue
