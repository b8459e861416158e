/*
 * Turns a trained float network into the integer net the engine reads, and moves that net to and
 * from disk. quantise picks the integers, serialise lays them out as bytes with a CRC at the end,
 * and writeNet puts the file in place; readNet and parse go the other way. serialise and parse
 * have to list the fields in the same order, so a change to one needs the other. evaluate runs the
 * integer net on one position, and quantisationError uses it to measure what the rounding costs.
 */
#include "train/net_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kestrun::train {

namespace {

using format::QA;
using format::QB;

// Byte by byte, so the file is little-endian on any host.
class Writer {
 public:
  void put(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
  }
  std::vector<uint8_t> out;
};

// Keeps a reference, so the bytes must outlive it. get doesn't test for the end: its caller makes
// sure beforehand that enough bytes remain.
class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : in(bytes) {}
  uint64_t get(int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(in[pos++]) << (8 * i);
    return value;
  }
  size_t pos = 0;

 private:
  const std::vector<uint8_t>& in;
};

// The clip comes before the scaling, and WeightClip * factor has to fit in int16_t for the cast to
// keep the value.
int16_t quantised(float w, int factor) {
  return int16_t(std::lround(std::clamp(w, -WeightClip, WeightClip) * factor));
}

bool plain(const format::Shape& s) {
  if (s.kingBuckets != 1 || s.mirror || s.outputBuckets != 1) return false;
  return std::all_of(std::begin(s.kingBucket), std::end(s.kingBucket),
                     [](uint8_t b) { return b == 0; });
}

}  // namespace

QuantisedNet quantise(const Network& net, int scale, int outputRange) {
  QuantisedNet q;
  q.shape = net.shape;
  const int h = net.layout.hidden, inputs = net.layout.inputs, buckets = net.layout.outputBuckets;
  q.featureWeights.resize(size_t(inputs) * h);
  // featureWeight hides the trainer's own memory layout. Here the rows go input by input, h
  // weights each, as evaluate and the file expect.
  for (int f = 0; f < inputs; ++f)
    for (int i = 0; i < h; ++i)
      q.featureWeights[size_t(f) * h + i] = quantised(net.params[net.layout.featureWeight(f, i)], QA);
  q.featureBias.resize(h);
  for (int i = 0; i < h; ++i) q.featureBias[i] = quantised(net.featureBias()[i], QA);

  // One header scale for every bucket: the largest weight of all sets it.
  const size_t outputs = size_t(buckets) * 2 * h;
  const float* ow = net.outputWeights();
  // The largest weight decides how small the header's scale can be. Rounding that scale up keeps
  // largest * factor within outputRange, and its lower limit of 1 keeps the division below valid
  // when all weights are zero.
  double largest = 0;
  for (size_t i = 0; i < outputs; ++i)
    largest = std::max(largest, double(std::min(std::abs(ow[i]), WeightClip)));
  // The clip keeps largest * QB within outputRange (at least 127): the
  // header's scale is at most the float one.
  q.scale = std::clamp(int(std::ceil(largest * QB * scale / double(outputRange))), 1, scale);
  // What the header's scale loses, the weights gain: with a scale of 400 and a header scale of 100
  // they are stored at 4 * QB, in steps four times finer, and the product stays the same.
  const double factor = double(QB) * scale / q.scale;
  q.outputWeights.resize(outputs);
  for (size_t i = 0; i < outputs; ++i)
    q.outputWeights[i] = int16_t(std::lround(std::clamp(double(ow[i]), -largest, largest) * factor));
  q.outputBias.resize(buckets);
  for (int b = 0; b < buckets; ++b) {
    // The bias carries QA * factor, while the sum in evaluate carries QA * QA * factor because the
    // activation is squared; format::centipawns is given both.
    const double bias = std::round(double(net.outputBias(b)) * QA * factor);
    // Clamped while still a double, since casting a value outside int32_t is undefined.
    q.outputBias[b] = int32_t(std::clamp(bias, double(INT32_MIN), double(INT32_MAX)));
  }
  return q;
}

int evaluate(const QuantisedNet& net, const Sample& s) {
  const int h = net.shape.hidden;
  // The clipped weights keep every accumulator within int16, so summing in
  // int32 gives the engine's int16 values exactly.
  std::vector<int32_t> us(net.featureBias.begin(), net.featureBias.end());
  std::vector<int32_t> them = us;
  for (int k = 0; k < s.count; ++k) {
    const int16_t* rowUs = net.featureWeights.data() + size_t(s.us[k]) * h;
    const int16_t* rowThem = net.featureWeights.data() + size_t(s.them[k]) * h;
    for (int i = 0; i < h; ++i) {
      us[i] += rowUs[i];
      them[i] += rowThem[i];
    }
  }
  auto screlu = [](int32_t x) -> int64_t {
    const int64_t c = std::clamp(x, 0, QA);
    return c * c;
  };
  // Each bucket owns 2 * h weights, the half for us first: with h = 32, bucket 3 starts at 192 and
  // its half for them at 224.
  const int16_t* ow = net.outputWeights.data() + size_t(s.bucket) * 2 * h;
  int64_t sum = 0;
  for (int i = 0; i < h; ++i) sum += screlu(us[i]) * ow[i] + screlu(them[i]) * ow[h + i];
  return format::centipawns(sum, net.outputBias[s.bucket], net.scale);
}

std::vector<uint8_t> serialise(const QuantisedNet& net, uint32_t version) {
  const format::Shape& s = net.shape;
  // A version 1 header has no bucket fields, so any other shape is written as version 2 even if 1
  // was asked for.
  if (version == format::Version1 && !plain(s)) version = format::Version2;
  Writer w;
  w.out.reserve(format::fileBytes(s, version));
  for (char c : format::Magic) w.put(uint8_t(c), 1);
  if (version == format::Version1) {
    for (uint32_t v : {format::Version1, uint32_t(format::InputsPerBucket), uint32_t(s.hidden),
                       uint32_t(QA), uint32_t(QB), uint32_t(net.scale)})
      w.put(v, 4);
  } else {
    for (uint32_t v : {format::Version2, uint32_t(format::InputsPerBucket),
                       uint32_t(s.kingBuckets), s.mirror ? format::FlagMirror : 0u})
      w.put(v, 4);
    for (uint8_t b : s.kingBucket) w.put(b, 1);
    for (uint32_t v : {uint32_t(s.hidden), uint32_t(s.outputBuckets), format::ActivationSCReLU,
                       uint32_t(QA), uint32_t(QB), uint32_t(net.scale)})
      w.put(v, 4);
  }
  for (int16_t v : net.featureWeights) w.put(uint16_t(v), 2);
  for (int16_t v : net.featureBias) w.put(uint16_t(v), 2);
  for (int16_t v : net.outputWeights) w.put(uint16_t(v), 2);
  for (int32_t v : net.outputBias) w.put(uint32_t(v), 4);
  // The checksum is worked out before put appends it, so it covers every byte but its own four.
  w.put(format::crc32(w.out.data(), w.out.size()), 4);
  // out is a member, not a local variable, so without std::move the return would copy it.
  return std::move(w.out);
}

// Header fields are checked before they size anything, and the length and checksum before the
// weights are read. On refusal error holds the reason; on success it is left as it was.
std::optional<QuantisedNet> parse(const std::vector<uint8_t>& bytes, std::string& error) {
  auto refuse = [&](const std::string& why) -> std::optional<QuantisedNet> {
    error = why;
    return std::nullopt;
  };
  if (bytes.size() < format::HeaderBytesV1) return refuse("shorter than the header");
  if (std::memcmp(bytes.data(), format::Magic, sizeof format::Magic) != 0)
    return refuse("not a KSTRNNUE net");
  Reader r(bytes);
  r.pos = sizeof format::Magic;
  QuantisedNet net;
  format::Shape& s = net.shape;
  const uint32_t version = uint32_t(r.get(4));
  if (version != format::Version1 && version != format::Version2)
    return refuse("unsupported version " + std::to_string(version));
  if (version == format::Version2 && bytes.size() < format::HeaderBytesV2)
    return refuse("shorter than the header");
  const uint32_t inputs = uint32_t(r.get(4));
  // The defaults are what version 1 implies, so the checks below serve both versions.
  uint32_t kingBuckets = 1, flags = 0, outputBuckets = 1, activation = format::ActivationSCReLU;
  if (version == format::Version2) {
    kingBuckets = uint32_t(r.get(4));
    flags = uint32_t(r.get(4));
    for (uint8_t& b : s.kingBucket) b = uint8_t(r.get(1));
  }
  const uint32_t hidden = uint32_t(r.get(4));
  if (version == format::Version2) {
    outputBuckets = uint32_t(r.get(4));
    activation = uint32_t(r.get(4));
  }
  // Separate initialisers run from left to right, which keeps these reads in file order; as
  // arguments of one call they might not.
  const uint32_t qa = uint32_t(r.get(4)), qb = uint32_t(r.get(4)), scale = uint32_t(r.get(4));
  if (inputs != uint32_t(format::InputsPerBucket) || qa != uint32_t(QA) || qb != uint32_t(QB) ||
      activation != format::ActivationSCReLU)
    return refuse("unsupported inputs, activation or quantisation");
  // A map entry picks a block of feature rows, so with 4 king buckets an entry of 4 would point
  // past the last.
  if (kingBuckets < 1 || kingBuckets > uint32_t(format::MaxKingBuckets) ||
      (flags & ~format::FlagMirror) != 0 ||
      std::any_of(std::begin(s.kingBucket), std::end(s.kingBucket),
                  [&](uint8_t b) { return b >= kingBuckets; }))
    return refuse("bad king buckets");
  if (outputBuckets < 1 || outputBuckets > uint32_t(format::MaxOutputBuckets))
    return refuse("bad output buckets");
  // Zero is a multiple of every step, so it needs its own test.
  if (hidden == 0 || hidden % format::HiddenStep != 0 || hidden > uint32_t(format::MaxHidden))
    return refuse("hidden size " + std::to_string(hidden) + " is not a multiple of " +
                  std::to_string(format::HiddenStep) + " up to " +
                  std::to_string(format::MaxHidden));
  if (scale < 1 || scale > format::MaxScale) return refuse("scale out of range");
  s.kingBuckets = int(kingBuckets);
  s.mirror = (flags & format::FlagMirror) != 0;
  s.hidden = int(hidden);
  s.outputBuckets = int(outputBuckets);
  net.scale = int(scale);
  // An exact match refuses a cut file and one with extra bytes alike, and keeps the reads below
  // from running past the end.
  const size_t expected = format::fileBytes(s, version);
  if (bytes.size() != expected)
    return refuse("size " + std::to_string(bytes.size()) + " bytes, expected " +
                  std::to_string(expected));
  const size_t body = bytes.size() - 4;
  // A second reader goes to the checksum, so r stays at the first weight.
  Reader tail(bytes);
  tail.pos = body;
  if (format::crc32(bytes.data(), body) != uint32_t(tail.get(4))) return refuse("checksum mismatch");
  auto fill = [&](std::vector<int16_t>& v, size_t n) {
    v.resize(n);
    for (auto& x : v) x = int16_t(uint16_t(r.get(2)));
  };
  fill(net.featureWeights, size_t(kingBuckets) * format::InputsPerBucket * hidden);
  fill(net.featureBias, hidden);
  fill(net.outputWeights, size_t(outputBuckets) * 2 * hidden);
  net.outputBias.resize(outputBuckets);
  for (auto& b : net.outputBias) b = int32_t(uint32_t(r.get(4)));
  return net;
}

double quantisationError(const Network& net, int scale, const QuantisedNet& quantised,
                         const std::vector<TrainingRecord>& records, size_t count) {
  count = std::min(count, records.size());
  if (count == 0) return 0;
  Scratch scratch(net.layout.hidden);
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const Sample s = decode(records[i], net.shape);
    // Both sides are in centipawns, provided scale is the one that was given to quantise.
    sum += std::abs(double(forward(net, s, scratch)) * scale - evaluate(quantised, s));
  }
  return sum / double(count);
}

bool writeNet(const std::string& path, const QuantisedNet& net, std::string& error,
              uint32_t version) {
  const std::vector<uint8_t> bytes = serialise(net, version);
  // Written beside the target and renamed, so a reader never sees half a net.
  const std::string temporary = path + ".part";
  {
    // The block closes the stream, and so flushes the file, before the rename. A failed open shows
    // in the same check as a failed write.
    std::ofstream out(temporary, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
      error = temporary + ": write failed";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": rename failed";
    return false;
  }
  return true;
}

std::optional<QuantisedNet> readNet(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open";
    return std::nullopt;
  }
  // The extra parentheses stop this from being read as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return parse(bytes, error);
}

}  // namespace kestrun::train
