/*
 * Turns the bytes of a net file into the weights the evaluator reads. Network::readFile loads the
 * file into memory under a size limit and hands the block to Network::read, which has check()
 * validate the header, the exact size and the checksum before it copies a weight. The weights go
 * into local buffers first and the members are assigned last, so a refused block leaves the net in
 * use untouched. The range of the output weights decides on the way how output sums will be taken.
 */
#include "nnue/network.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace nnue {

namespace {

// The file is little-endian whatever the host: read byte by byte.
uint32_t readU32(const unsigned char* p) {
  // Each byte is widened before its shift: as a promoted int, a top byte of 128 or more would be
  // shifted into the sign bit.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
int16_t readI16(const unsigned char* p) {
  // The bytes FF FF give 65535, which the cast turns into -1.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

std::string text(uint32_t v) { return std::to_string(v); }

// Filled by check() field by field, so it is complete only when that returns "". Version 1 keeps
// the shape's defaults for mirroring and the king bucket table.
struct Header {
  uint32_t version = 0;
  format::Shape shape;
  uint32_t scale = 0;
};

// The header's fields at their places for either version, checked in the
// order a reader meets them; "" when the file is a net this engine reads.
std::string check(const unsigned char* data, size_t size, Header& h) {
  constexpr size_t Fixed = 12;  // magic and version, the same in every version
  const auto truncatedHeader = [size] {
    return "truncated: " + std::to_string(size) + " bytes, shorter than the header";
  };
  // The version has to be known before the full header length is, hence two size tests; this one
  // also stops an empty block.
  if (size < Fixed) return truncatedHeader();
  if (std::memcmp(data, format::Magic, 8) != 0) return "not a Kestrun net (no KSTRNNUE magic)";
  h.version = readU32(data + 8);
  if (h.version != format::Version1 && h.version != format::Version2)
    return "version " + text(h.version) + ", this engine reads versions 1 and 2";
  if (size < (h.version == format::Version1 ? format::HeaderBytesV1 : format::HeaderBytesV2))
    return truncatedHeader();
  const bool v1 = h.version == format::Version1;
  const uint32_t inputs = readU32(data + 12);
  // The initial values are what a version 1 header leaves out, so both versions pass through the
  // same tests below.
  uint32_t buckets = 1, flags = 0, hidden, outputs = 1, activation = format::ActivationSCReLU, qa,
           qb;
  if (v1) {
    hidden = readU32(data + 16);
    qa = readU32(data + 20);
    qb = readU32(data + 24);
    h.scale = readU32(data + 28);
  } else {
    buckets = readU32(data + 16);
    flags = readU32(data + 20);
    hidden = readU32(data + 88);
    outputs = readU32(data + 92);
    activation = readU32(data + 96);
    qa = readU32(data + 100);
    qb = readU32(data + 104);
    h.scale = readU32(data + 108);
  }
  if (inputs != format::InputsPerBucket)
    return "wrong shape: " + text(inputs) + " inputs, not " + text(format::InputsPerBucket);
  if (buckets < 1 || buckets > format::MaxKingBuckets)
    return "wrong shape: " + text(buckets) + " king buckets, not 1 to " +
           text(format::MaxKingBuckets);
  if (flags & ~format::FlagMirror)
    return "wrong shape: flags " + text(flags) + ", of which only bit 0 (mirroring) is known";
  h.shape.kingBuckets = static_cast<int>(buckets);
  h.shape.mirror = (flags & format::FlagMirror) != 0;
  if (!v1) {
    // With mirroring the king is never on files e to h: those entries are
    // never read, and any value there is harmless.
    for (int square = 0; square < 64; ++square) {
      // featureIndex multiplies this entry by 768 to find a row: with 4 buckets, an entry of 4
      // would start at row 3072, just past the last one.
      const uint32_t bucket = data[24 + square];
      if (h.shape.mirror && (square & 7) >= 4) continue;
      if (bucket >= buckets)
        return "wrong shape: king bucket " + text(bucket) + " for square " + text(square) +
               ", of only " + text(buckets) + " buckets";
      h.shape.kingBucket[square] = static_cast<uint8_t>(bucket);
    }
  }
  // Tested while still unsigned, so that the cast to int cannot give a negative width and the size
  // computed from it stays bounded.
  if (hidden == 0 || hidden % format::HiddenStep != 0 || hidden > format::MaxHidden)
    return "wrong shape: a hidden layer of " + text(hidden) + ", not a positive multiple of " +
           text(format::HiddenStep) + " up to " + text(format::MaxHidden);
  h.shape.hidden = static_cast<int>(hidden);
  if (outputs < 1 || outputs > format::MaxOutputBuckets)
    return "wrong shape: " + text(outputs) + " output buckets, not 1 to " +
           text(format::MaxOutputBuckets);
  h.shape.outputBuckets = static_cast<int>(outputs);
  if (activation != format::ActivationSCReLU)
    return "wrong shape: activation " + text(activation) + ", this engine knows 1 (SCReLU)";
  if (qa != format::QA || qb != format::QB)
    return "wrong quantisation: qa " + text(qa) + " and qb " + text(qb) + ", not " +
           text(format::QA) + " and " + text(format::QB);
  // A scale of 0 would evaluate every position as 0.
  if (h.scale == 0 || h.scale > format::MaxScale)
    return "wrong scale: " + text(h.scale) + ", not 1 to " + text(format::MaxScale);
  // Version 1 with a hidden width of 16 needs 32 + 24576 + 32 + 64 + 4 + 4 = 24712 bytes.
  const size_t expected = format::fileBytes(h.shape, h.version);
  const std::string shapeText = text(buckets) + " king buckets, a hidden layer of " +
                                text(hidden) + " and " + text(outputs) + " output buckets";
  if (size < expected)
    return "truncated: " + std::to_string(size) + " bytes where " + shapeText + " need " +
           std::to_string(expected);
  if (size > expected)
    return "wrong size: " + std::to_string(size) + " bytes where " + shapeText + " need " +
           std::to_string(expected);
  // The size is known to be exact here, so the last four bytes are the stored checksum.
  if (readU32(data + size - 4) != format::crc32(data, size - 4))
    return "bad checksum: the file is damaged";
  return "";
}

}  // namespace

bool Network::read(const unsigned char* data, size_t size, std::string& problem) {
  Header header;
  problem = check(data, size, header);
  if (!problem.empty()) return false;
  const format::Shape& s = header.shape;
  const size_t h = static_cast<size_t>(s.hidden),
               rows = size_t(s.kingBuckets) * format::InputsPerBucket;
  const size_t outputs = size_t(s.outputBuckets);
  AlignedBuffer weights = allocateAligned(rows * h), bias = allocateAligned(h),
                output = allocateAligned(outputs * 2 * h);
  // From here `p` walks through the sections in file order; the loops depend on each other's final
  // position and cannot be swapped.
  const unsigned char* p =
      data + (header.version == format::Version1 ? format::HeaderBytesV1 : format::HeaderBytesV2);
  for (size_t i = 0; i < rows * h; ++i, p += 2) weights[i] = readI16(p);
  for (size_t i = 0; i < h; ++i, p += 2) bias[i] = readI16(p);
  int16_t least = 0, most = 0;
  for (size_t i = 0; i < outputs * 2 * h; ++i, p += 2) {
    output[i] = readI16(p);
    least = std::min(least, output[i]);
    most = std::max(most, output[i]);
  }
  using format::SplitOutputRange, format::VectorOutputRange;
  // One weight out of range moves the whole net, all buckets included, to the slower path. Split
  // reaches from -16320 to 16319: the low half goes down to -64 but up only to 63.
  const OutputPath path =
      least >= -VectorOutputRange && most <= VectorOutputRange       ? OutputPath::Vector
      : least >= -SplitOutputRange - 1 && most <= SplitOutputRange ? OutputPath::Split
                                                                    : OutputPath::Portable;
  AlignedBuffer low, high;
  if (path == OutputPath::Split) {
    low = allocateAligned(outputs * 2 * h);
    high = allocateAligned(outputs * 2 * h);
    for (size_t i = 0; i < outputs * 2 * h; ++i) {
      // The low half in [-64, 63], so the high one stays within 127.
      const int w = output[i], l = ((w + 64) & 127) - 64;
      // A weight of 200 gives low = (264 & 127) - 64 = -56 and high = 256 / 128 = 2, and 2 * 128 -
      // 56 is 200 again.
      low[i] = static_cast<int16_t>(l);
      // w - l is a multiple of 128, so the division is exact for negative weights too.
      high[i] = static_cast<int16_t>((w - l) / 128);
    }
  }
  for (size_t b = 0; b < format::MaxOutputBuckets; ++b, p += 4)
    outputBiases_[b] = b < outputs ? static_cast<int32_t>(readU32(p)) : 0;
  shape_ = s;
  // With 8 output buckets each is 4 counts wide: 2 to 5 pieces give bucket 0, 6 to 9 bucket 1, and
  // 32 bucket 7.
  for (int count = 0; count <= 32; ++count)
    outputBucketByCount_[count] = static_cast<uint8_t>(format::outputBucket(s, count));
  version_ = header.version;
  outputPath_ = path;
  scale_ = header.scale;
  weights_ = std::move(weights);
  bias_ = std::move(bias);
  outputWeights_ = std::move(output);
  // Off the split path both buffers are empty, which also drops the halves of a previous net.
  outputLow_ = std::move(low);
  outputHigh_ = std::move(high);
  return true;
}

bool Network::readFile(const std::string& path, std::string& problem) {
  // A pipe or a device (standard input, say) could block the engine or
  // never end.
  std::error_code error;
  // A path that does not exist passes this test and is reported by the failed open below.
  if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
    problem = path + " is not a regular file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "cannot open " + path;
    return false;
  }
  // Read in pieces up to one byte past the largest net: enough to refuse any
  // bigger file, and no more memory than the file takes.
  format::Shape largest;
  largest.kingBuckets = format::MaxKingBuckets;
  largest.hidden = format::MaxHidden;
  largest.outputBuckets = format::MaxOutputBuckets;
  const size_t limit = format::fileBytes(largest, format::Version2) + 1;
  std::vector<unsigned char> bytes;
  constexpr size_t Piece = size_t(1) << 20;
  // A short read sets the stream's end and fail flags and ends the loop; resizing to gcount() then
  // drops the unfilled tail.
  while (in && bytes.size() < limit) {
    const size_t at = bytes.size();
    bytes.resize(std::min(limit, at + Piece));
    in.read(reinterpret_cast<char*>(bytes.data() + at),
            static_cast<std::streamsize>(bytes.size() - at));
    bytes.resize(at + static_cast<size_t>(in.gcount()));
  }
  // Only bad() counts as an error, since reaching the end of the file sets the fail flag as well.
  if (in.bad()) {
    problem = "cannot read " + path;
    return false;
  }
  return read(bytes.data(), bytes.size(), problem);
}

}  // namespace nnue
