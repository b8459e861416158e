// The quantised net as the engine evaluates it, and its file ("KSTRNNUE",
// version 1, little-endian, a CRC-32 of everything before it at the end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "train/network.h"
#include "train/record.h"

namespace kestrun::train {

constexpr int QA = 255;
constexpr int QB = 64;
constexpr uint32_t NetVersion = 1;
constexpr int MaxHidden = 2048;
constexpr size_t NetHeaderBytes = 32;

struct QuantisedNet {
  int hidden = 0;
  int scale = 400;  // the header's: centipawns = output sum * scale / (QA * QB)
  std::vector<int16_t> featureWeights;  // [768][hidden]
  std::vector<int16_t> featureBias;     // [hidden]
  std::vector<int16_t> outputWeights;   // [2 * hidden], the side to move's first
  int32_t outputBias = 0;
};

constexpr size_t netFileBytes(int hidden) {
  return NetHeaderBytes + 2 * size_t(InputCount) * hidden + 2 * size_t(hidden) +
         4 * size_t(hidden) + 4 + 4;
}

// zlib's CRC-32 (reflected 0xEDB88320, initial and final xor 0xFFFFFFFF).
uint32_t crc32(const uint8_t* data, size_t size);

// scale: the float net's centipawns per unit of its output. A trained net's
// output weights are a few hundredths, which at QB alone would round to a
// handful of steps and leave the quantised net some 10 cp from the float
// one. So they are stored at QB times scale / s, for the smallest header
// scale s that keeps every one within [-127, 127] (the engine's vector
// product needs no more), and the bias likewise; the engine's arithmetic
// reads the header's scale and is unchanged.
QuantisedNet quantise(const Network& net, int scale);

// Centipawns for the side to move, in the integer arithmetic the engine uses.
int evaluate(const QuantisedNet& net, const Sample& s);

std::vector<uint8_t> serialise(const QuantisedNet& net);
// Refuses (nullopt, with the reason in error) a wrong size, magic, version,
// shape, quantisation or checksum.
std::optional<QuantisedNet> parse(const std::vector<uint8_t>& bytes, std::string& error);

// The mean absolute difference, in centipawns, between the float network
// (scale centipawns per unit of output) and its quantised form over the
// first (at most) count records.
double quantisationError(const Network& net, int scale, const QuantisedNet& quantised,
                         const std::vector<TrainingRecord>& records, size_t count);

bool writeNet(const std::string& path, const QuantisedNet& net, std::string& error);
std::optional<QuantisedNet> readNet(const std::string& path, std::string& error);

}  // namespace kestrun::train
