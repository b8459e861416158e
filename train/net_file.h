// The quantised net as the engine evaluates it, and its file, as
// src/nnue/net_format.h describes both: version 2 is written, versions 1
// (the plain shape only) and 2 are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "train/network.h"
#include "train/record.h"

namespace kestrun::train {

struct QuantisedNet {
  format::Shape shape;
  int scale = 400;  // the header's: centipawns = output sum * scale / (QA * QB)
  std::vector<int16_t> featureWeights;  // [king buckets * 768][hidden]
  std::vector<int16_t> featureBias;     // [hidden]
  std::vector<int16_t> outputWeights;   // [output buckets][2 * hidden], the side to move's first
  std::vector<int32_t> outputBias;      // [output buckets]
};

// scale: the float net's centipawns per unit of its output. A trained net's
// output weights are a few hundredths, which at QB alone would round to a
// handful of steps and leave the quantised net some 10 cp from the float
// one. So they are stored at QB times scale / s, for the smallest header
// scale s that keeps every one within [-outputRange, outputRange], and the
// biases likewise; the engine's arithmetic reads the header's scale and is
// unchanged. The engine sums weights up to format::VectorOutputRange in one
// vector pass and up to format::SplitOutputRange in two: a larger range
// gives finer steps, so a quantised net nearer the float one.
QuantisedNet quantise(const Network& net, int scale,
                      int outputRange = format::VectorOutputRange);

// Centipawns for the side to move, in the integer arithmetic the engine
// uses; s decoded with the net's shape.
int evaluate(const QuantisedNet& net, const Sample& s);

// version 1 only for the plain shape.
std::vector<uint8_t> serialise(const QuantisedNet& net, uint32_t version = format::Version2);
// Refuses (nullopt, with the reason in error) a wrong size, magic, version,
// shape, quantisation or checksum.
std::optional<QuantisedNet> parse(const std::vector<uint8_t>& bytes, std::string& error);

// The mean absolute difference, in centipawns, between the float network
// (scale centipawns per unit of output) and its quantised form over the
// first (at most) count records.
double quantisationError(const Network& net, int scale, const QuantisedNet& quantised,
                         const std::vector<TrainingRecord>& records, size_t count);

bool writeNet(const std::string& path, const QuantisedNet& net, std::string& error,
              uint32_t version = format::Version2);
std::optional<QuantisedNet> readNet(const std::string& path, std::string& error);

}  // namespace kestrun::train
