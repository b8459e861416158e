/*
 * Validates the bytes of a net file and decodes them into a Network. shapeProblem checks the
 * header, size and checksum before a weight is decoded; read then fills new buffers and moves them
 * into the object at the end. readFile loads a file into memory and passes it to read, so both
 * sources meet the same checks.
 */
#include "nnue/network.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace nnue {

namespace {

// Entry i is the remainder of the single byte i after eight shifts, worked out at compile time.
// For i = 128, seven shifts leave 1 and the eighth gives 0xEDB88320.
constexpr std::array<uint32_t, 256> CrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}();

// The file is little-endian whatever the host: read byte by byte.
uint32_t readU32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
int16_t readI16(const unsigned char* p) {
  // Going through uint16_t keeps the bit pattern, so the bytes FF FF become -1.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

std::string shapeProblem(const unsigned char* data, size_t size) {
  // The order of the checks matters: the header must be there before its fields are read, and
  // hidden must be in range before it is cast to int and used for the expected size.
  if (size < HeaderBytes)
    return "truncated: " + std::to_string(size) + " bytes, shorter than the header";
  if (std::memcmp(data, "KSTRNNUE", 8) != 0) return "not a Kestrun net (no KSTRNNUE magic)";
  const uint32_t version = readU32(data + 8), inputs = readU32(data + 12),
                 hidden = readU32(data + 16), qa = readU32(data + 20), qb = readU32(data + 24);
  if (version != 1) return "version " + std::to_string(version) + ", this engine reads version 1";
  if (inputs != Inputs)
    return "wrong shape: " + std::to_string(inputs) + " inputs, not " + std::to_string(Inputs);
  if (qa != QA || qb != QB)
    return "wrong quantisation: qa " + std::to_string(qa) + " and qb " + std::to_string(qb) +
           ", not " + std::to_string(QA) + " and " + std::to_string(QB);
  if (hidden == 0 || hidden % HiddenStep != 0 || hidden > MaxHidden)
    return "wrong shape: a hidden layer of " + std::to_string(hidden) +
           ", not a positive multiple of 16 up to " + std::to_string(MaxHidden);
  // For a hidden layer of 256 this is 32 + 393216 + 1536 + 8 = 394792 bytes.
  const size_t expected = netFileSize(static_cast<int>(hidden));
  if (size < expected)
    return "truncated: " + std::to_string(size) + " bytes where a hidden layer of " +
           std::to_string(hidden) + " needs " + std::to_string(expected);
  if (size > expected)
    return "wrong size: " + std::to_string(size) + " bytes where a hidden layer of " +
           std::to_string(hidden) + " needs " + std::to_string(expected);
  // The checksum fills the last four bytes and does not cover itself.
  const uint32_t stored = readU32(data + size - 4), actual = crc32(data, size - 4);
  if (stored != actual) return "bad checksum: the file is damaged";
  return "";
}

}  // namespace

uint32_t crc32(const unsigned char* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = CrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool Network::read(const unsigned char* data, size_t size, std::string& problem) {
  problem = shapeProblem(data, size);
  if (!problem.empty()) return false;
  const int hidden = static_cast<int>(readU32(data + 16));
  const size_t h = static_cast<size_t>(hidden);
  // The buffers are local until everything is decoded, so a failed allocation throws with the old
  // net still intact.
  AlignedBuffer weights = allocateAligned(Inputs * h), bias = allocateAligned(h),
                output = allocateAligned(2 * h);
  const unsigned char* p = data + HeaderBytes;
  // p runs through the file in its stored order, so these three loops cannot be swapped; after
  // them it points at the output bias.
  for (size_t i = 0; i < Inputs * h; ++i, p += 2) weights[i] = readI16(p);
  for (size_t i = 0; i < h; ++i, p += 2) bias[i] = readI16(p);
  bool small = true;
  for (size_t i = 0; i < 2 * h; ++i, p += 2) {
    output[i] = readI16(p);
    small = small && output[i] >= -127 && output[i] <= 127;
  }
  outputBias_ = static_cast<int32_t>(readU32(p));
  hidden_ = hidden;
  smallOutputWeights_ = small;
  scale_ = readU32(data + 28);
  weights_ = std::move(weights);
  bias_ = std::move(bias);
  outputWeights_ = std::move(output);
  return true;
}

bool Network::readFile(const std::string& path, std::string& problem) {
  // A pipe or a device (standard input, say) could block the engine or
  // never end.
  std::error_code error;
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
    problem = path + " is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "cannot open " + path;
    return false;
  }
  // One byte past the largest net is enough to refuse any bigger file.
  std::vector<unsigned char> bytes(netFileSize(MaxHidden) + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the buffer sets the end and fail flags but not bad, so it is no error
  // here; gcount gives the bytes really read.
  if (in.bad()) {
    problem = "cannot read " + path;
    return false;
  }
  return read(bytes.data(), static_cast<size_t>(in.gcount()), problem);
}

}  // namespace nnue
