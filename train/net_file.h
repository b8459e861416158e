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
  int scale = 400;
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

QuantisedNet quantise(const Network& net, int scale);

// Centipawns for the side to move, in the integer arithmetic the engine uses.
int evaluate(const QuantisedNet& net, const Sample& s);

std::vector<uint8_t> serialise(const QuantisedNet& net);
// Refuses (nullopt, with the reason in error) a wrong size, magic, version,
// shape, quantisation or checksum.
std::optional<QuantisedNet> parse(const std::vector<uint8_t>& bytes, std::string& error);

// The mean absolute difference, in centipawns, between the float network
// and its quantised form over the first (at most) count records.
double quantisationError(const Network& net, const QuantisedNet& quantised,
                         const std::vector<TrainingRecord>& records, size_t count);

bool writeNet(const std::string& path, const QuantisedNet& net, std::string& error);
std::optional<QuantisedNet> readNet(const std::string& path, std::string& error);

}  // namespace kestrun::train
