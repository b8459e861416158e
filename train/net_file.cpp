/*
 * Converts a float net to int16 weights, evaluates it in integers and carries it to and from a
 * checksummed byte image on disk. quantise chooses the header scale first, because the output
 * weights and the output bias are both rounded in units that depend on it. serialise and parse
 * walk the same fields in the same order, so a change to one needs the matching change in the
 * other. writeNet and readNet add the file access around them, and failures come back as false or
 * nullopt with the reason in error. quantisationError ties both halves together by running the
 * float and the integer evaluation on the same samples.
 */
#include "train/net_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kestrun::train {

namespace {

constexpr char Magic[8] = {'K', 'S', 'T', 'R', 'N', 'N', 'U', 'E'};

// Each entry is what eight shifts, lowest bit first, make of one byte value. For n = 128 seven
// shifts leave 1, and the eighth turns that into 0xEDB88320.
constexpr std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> CrcTable = makeCrcTable();

// Byte by byte, so the file is little-endian on any host.
class Writer {
 public:
  // The lowest byte goes first and bits above the given width are dropped: -2 passed as uint16_t
  // is 0xFFFE and is stored as FE, FF.
  void put(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
  }
  std::vector<uint8_t> out;
};

class Reader {
 public:
  explicit Reader(const std::vector<uint8_t>& bytes) : in(bytes) {}
  // pos is not compared with the size here, so the caller has to establish the length first, as
  // parse does. The reader holds a reference, so the vector must outlive it.
  uint64_t get(int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint64_t(in[pos++]) << (8 * i);
    return value;
  }
  size_t pos = 0;

 private:
  const std::vector<uint8_t>& in;
};

// Clamping comes before the cast so that the product fits: with QA the extreme is 1.98 * 255 =
// 504.9, stored as 505. Halves round away from zero, so 0.5 becomes 128.
int16_t quantised(float w, int factor) {
  return int16_t(std::lround(std::clamp(w, -WeightClip, WeightClip) * factor));
}

}  // namespace

// The low byte of the running value, mixed with the next data byte, selects the table entry, and
// the other 24 bits move down. An empty range gives 0.
uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = CrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

QuantisedNet quantise(const Network& net, int scale) {
  QuantisedNet q;
  q.hidden = net.layout.hidden;
  const size_t weights = size_t(InputCount) * q.hidden;
  q.featureWeights.resize(weights);
  // Reading through featureWeight undoes the trainer's block layout, so the result has one row of
  // hidden values per feature whatever the block size.
  for (int f = 0; f < InputCount; ++f)
    for (int i = 0; i < q.hidden; ++i)
      q.featureWeights[size_t(f) * q.hidden + i] =
          quantised(net.params[net.layout.featureWeight(f, i)], QA);
  q.featureBias.resize(q.hidden);
  for (int i = 0; i < q.hidden; ++i) q.featureBias[i] = quantised(net.featureBias()[i], QA);

  double largest = 0;
  for (int i = 0; i < 2 * q.hidden; ++i)
    largest = std::max(largest, double(std::min(std::abs(net.outputWeights()[i]), WeightClip)));
  // The clip keeps largest * QB below 127: the header's scale is at most the float one.
  q.scale = std::clamp(int(std::ceil(largest * QB * scale / 127.0)), 1, scale);
  // Example: largest 0.05 and scale 400 give 1280 / 127 = 10.08, so the header scale is 11, the
  // factor 25600 / 11 = 2327.3 and the largest stored weight 116. Rounding the scale up is what
  // keeps that weight within 127, and its lower bound of 1 keeps this division defined when all
  // the output weights are zero.
  const double factor = double(QB) * scale / q.scale;
  q.outputWeights.resize(2 * q.hidden);
  for (int i = 0; i < 2 * q.hidden; ++i)
    q.outputWeights[i] =
        int16_t(std::lround(std::clamp(double(net.outputWeights()[i]), -largest, largest) * factor));
  // evaluate adds the bias after dividing the sum by QA once, where the sum is in units of QA *
  // factor, so the bias is stored in the same units. It is clamped while still a double because
  // converting an out-of-range value to int32_t is undefined.
  const double bias = std::round(double(net.outputBias()) * QA * factor);
  q.outputBias = int32_t(std::clamp(bias, double(INT32_MIN), double(INT32_MAX)));
  return q;
}

int evaluate(const QuantisedNet& net, const Sample& s) {
  const int h = net.hidden;
  // The clipped weights keep every accumulator within int16, so summing in
  // int32 gives the engine's int16 values exactly.
  std::vector<int32_t> us(net.featureBias.begin(), net.featureBias.end());
  // Both perspectives start from the same bias and share the same weight rows; only the feature
  // indices differ.
  std::vector<int32_t> them = us;
  for (int k = 0; k < s.count; ++k) {
    const int16_t* rowUs = net.featureWeights.data() + size_t(s.us[k]) * h;
    const int16_t* rowThem = net.featureWeights.data() + size_t(s.them[k]) * h;
    for (int i = 0; i < h; ++i) {
      us[i] += rowUs[i];
      them[i] += rowThem[i];
    }
  }
  // One activation reaches 255 * 255 = 65025. Times a weight of 127 and summed over 4096 terms, at
  // the largest hidden size, that is about 3.4e10, hence the 64-bit result.
  auto screlu = [](int32_t x) -> int64_t {
    const int64_t c = std::clamp(x, 0, QA);
    return c * c;
  };
  int64_t sum = 0;
  for (int i = 0; i < h; ++i)
    sum += screlu(us[i]) * net.outputWeights[i] + screlu(them[i]) * net.outputWeights[h + i];
  // The first division brings the sum to the bias's units, and both divisions truncate toward
  // zero. With 8160 after the bias and a scale of 11, 8160 * 11 / 16320 = 5.5 gives 5, and -8160
  // gives -5.
  return int((sum / QA + net.outputBias) * net.scale / (QA * QB));
}

std::vector<uint8_t> serialise(const QuantisedNet& net) {
  Writer w;
  w.out.reserve(netFileBytes(net.hidden));
  for (char c : Magic) w.put(uint8_t(c), 1);
  // Six 4-byte fields after the 8 magic bytes make the 32 of NetHeaderBytes, which parse relies on
  // before it reads any of them.
  for (uint32_t v : {NetVersion, uint32_t(InputCount), uint32_t(net.hidden), uint32_t(QA),
                     uint32_t(QB), uint32_t(net.scale)})
    w.put(v, 4);
  for (int16_t v : net.featureWeights) w.put(uint16_t(v), 2);
  for (int16_t v : net.featureBias) w.put(uint16_t(v), 2);
  for (int16_t v : net.outputWeights) w.put(uint16_t(v), 2);
  w.put(uint32_t(net.outputBias), 4);
  // The checksum is computed before put appends it, so it covers every earlier byte and not
  // itself.
  w.put(crc32(w.out.data(), w.out.size()), 4);
  // out is a member of w rather than a local variable, so without the move the whole buffer would
  // be copied.
  return std::move(w.out);
}

std::optional<QuantisedNet> parse(const std::vector<uint8_t>& bytes, std::string& error) {
  if (bytes.size() < NetHeaderBytes) {
    error = "shorter than the header";
    return std::nullopt;
  }
  if (std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) {
    error = "not a KSTRNNUE net";
    return std::nullopt;
  }
  Reader r(bytes);
  r.pos = sizeof Magic;
  const uint32_t version = uint32_t(r.get(4)), inputs = uint32_t(r.get(4));
  const uint32_t hidden = uint32_t(r.get(4)), qa = uint32_t(r.get(4)), qb = uint32_t(r.get(4));
  const uint32_t scale = uint32_t(r.get(4));
  if (version != NetVersion || inputs != uint32_t(InputCount) || qa != uint32_t(QA) ||
      qb != uint32_t(QB)) {
    error = "unsupported version, inputs or quantisation";
    return std::nullopt;
  }
  // The bound has to hold before the size is computed from hidden: it keeps the cast to int in
  // range and limits what the vectors below can allocate.
  if (hidden == 0 || hidden % 16 != 0 || hidden > uint32_t(MaxHidden)) {
    error = "hidden size " + std::to_string(hidden) + " is not a multiple of 16 up to 2048";
    return std::nullopt;
  }
  // An exact match, so trailing bytes are refused as well. For hidden 256 the size is 32 + 393216
  // + 512 + 1024 + 8 = 394792 bytes.
  if (bytes.size() != netFileBytes(int(hidden))) {
    error = "size " + std::to_string(bytes.size()) + " bytes, expected " +
            std::to_string(netFileBytes(int(hidden)));
    return std::nullopt;
  }
  const size_t body = bytes.size() - 4;
  // A second reader fetches the checksum, which leaves r just after the header, where the weights
  // begin.
  Reader tail(bytes);
  tail.pos = body;
  if (crc32(bytes.data(), body) != uint32_t(tail.get(4))) {
    error = "checksum mismatch";
    return std::nullopt;
  }
  QuantisedNet net;
  net.hidden = int(hidden);
  net.scale = int(scale);
  // Each call continues where the previous one stopped, so the calls below must keep serialise's
  // order.
  auto fill = [&](std::vector<int16_t>& v, size_t n) {
    v.resize(n);
    for (auto& x : v) x = int16_t(uint16_t(r.get(2)));
  };
  fill(net.featureWeights, size_t(InputCount) * hidden);
  fill(net.featureBias, hidden);
  fill(net.outputWeights, 2 * size_t(hidden));
  net.outputBias = int32_t(uint32_t(r.get(4)));
  return net;
}

double quantisationError(const Network& net, int scale, const QuantisedNet& quantised,
                         const std::vector<TrainingRecord>& records, size_t count) {
  count = std::min(count, records.size());
  if (count == 0) return 0;
  Scratch scratch(net.layout.hidden);
  double sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const Sample s = decode(records[i]);
    // forward returns the raw output and needs the scale, while evaluate already applies the scale
    // stored in the quantised net. The records must be valid, as decode requires.
    sum += std::abs(double(forward(net, s, scratch)) * scale - evaluate(quantised, s));
  }
  return sum / double(count);
}

bool writeNet(const std::string& path, const QuantisedNet& net, std::string& error) {
  const std::vector<uint8_t> bytes = serialise(net);
  // Written beside the target and renamed, so a reader never sees half a net.
  const std::string temporary = path + ".part";
  {
    // The enclosing scope closes the stream before the rename below.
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
  // The whole file is read first because parse checks the total size and the checksum before it
  // takes any weight. The extra parentheses stop the line from being read as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return parse(bytes, error);
}

}  // namespace kestrun::train
