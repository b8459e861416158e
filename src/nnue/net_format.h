// The net file and the net's inputs, as one description for the engine that
// reads nets and the trainer that writes them. Plain integers only, so the
// trainer needs nothing else of the engine.
//
// Version 2 ("KSTRNNUE", little-endian throughout):
//
//   offset  type       field
//   0       char[8]    magic "KSTRNNUE"
//   8       u32        version, 2
//   12      u32        inputs per king bucket, 768
//   16      u32        king buckets B, 1 to MaxKingBuckets
//   20      u32        flags: bit 0 horizontal mirroring (the rest 0)
//   24      u8[64]     king bucket of each square of the own king, seen from
//                      the perspective's side (after the mirroring)
//   88      u32        hidden width H, a multiple of HiddenStep up to MaxHidden
//   92      u32        output buckets O, 1 to MaxOutputBuckets
//   96      u32        activation, 1 (SCReLU: clipped to [0, QA], squared)
//   100     u32        qa, 255
//   104     u32        qb, 64
//   108     u32        scale, 1 to MaxScale
//   112                int16 feature weights [B * 768][H]
//                      int16 feature biases [H]
//                      int16 output weights [O][2H], the side to move's half first
//                      int32 output biases [O]
//                      u32 CRC-32 of every byte before it
//
// Version 1 is the same net with one king bucket, no mirroring, one output
// bucket and a 32-byte header (magic, version 1, inputs 768, hidden, qa, qb,
// scale). Both versions evaluate as
//   (output sum / qa + output bias) * scale / (qa * qb) centipawns
// for the side to move, the sum taken over both perspectives' clipped and
// squared values times the output bucket's weights.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace nnue::format {

constexpr char Magic[8] = {'K', 'S', 'T', 'R', 'N', 'N', 'U', 'E'};
constexpr uint32_t Version1 = 1;
constexpr uint32_t Version2 = 2;
constexpr size_t HeaderBytesV1 = 32;
constexpr size_t HeaderBytesV2 = 112;

constexpr int InputsPerBucket = 768;
constexpr int MaxKingBuckets = 32;
constexpr int MaxOutputBuckets = 8;
constexpr int MaxHidden = 2048;
constexpr int HiddenStep = 16;  // AVX2 int16 lanes: wider kernels take a half-width tail
constexpr int QA = 255;
constexpr int QB = 64;
// The largest output weight the engine's vector product takes in one pass
// (QA times it stays within int16), and the largest it sums exactly in two
// (a low and a high half, each within the first).
constexpr int VectorOutputRange = 127;
constexpr int SplitOutputRange = 127 * 128 + 63;
constexpr uint32_t MaxScale = 100000;  // far above any trained net's; zero evaluates all as 0
constexpr uint32_t FlagMirror = 1;
constexpr uint32_t ActivationSCReLU = 1;

// The shape a file's header gives.
struct Shape {
  int kingBuckets = 1;
  bool mirror = false;
  uint8_t kingBucket[64] = {};  // by the own king's square, oriented and mirrored
  int hidden = 0;
  int outputBuckets = 1;
};

constexpr size_t fileBytes(const Shape& s, uint32_t version) {
  const size_t h = static_cast<size_t>(s.hidden);
  return (version == Version1 ? HeaderBytesV1 : HeaderBytesV2) +
         2 * size_t(s.kingBuckets) * InputsPerBucket * h + 2 * h +
         2 * size_t(s.outputBuckets) * 2 * h + 4 * size_t(s.outputBuckets) + 4;
}

// A square seen from perspective p (0 White, 1 Black): Black's board is
// turned so each side reads it from its own back rank.
constexpr int orient(int p, int square) { return p == 0 ? square : square ^ 56; }

// With mirroring, a perspective whose king stands on files e to h reads the
// board mirrored, so its king is always on files a to d.
constexpr bool mirrored(const Shape& s, int p, int ownKing) {
  return s.mirror && (orient(p, ownKing) & 7) >= 4;
}

constexpr int kingBucket(const Shape& s, int p, int ownKing) {
  return s.kingBucket[orient(p, ownKing) ^ (mirrored(s, p, ownKing) ? 7 : 0)];
}

// The input of a piece of colour c (0 White, 1 Black) and type t (0 pawn to
// 5 king) on `square`, for perspective p whose own king is on `ownKing`:
// the king's bucket, then the own pieces before the opponent's, by type,
// by square from the perspective's side.
constexpr int featureIndex(const Shape& s, int p, int ownKing, int c, int t, int square) {
  const int sq = orient(p, square) ^ (mirrored(s, p, ownKing) ? 7 : 0);
  return kingBucket(s, p, ownKing) * InputsPerBucket + (c == p ? 0 : 384) + t * 64 + sq;
}

// A king's move changes every input of its own perspective when it changes
// the bucket or the side of the mirror.
constexpr bool needsRefresh(const Shape& s, int p, int from, int to) {
  return kingBucket(s, p, from) != kingBucket(s, p, to) ||
         mirrored(s, p, from) != mirrored(s, p, to);
}

// The output bucket by the number of pieces on the board, kings included:
// equal ranges of piece counts, the fewest pieces in bucket 0.
constexpr int outputBucket(const Shape& s, int pieceCount) {
  const int width = (32 + s.outputBuckets - 1) / s.outputBuckets;
  const int b = (pieceCount - 2) / width;
  return b < 0 ? 0 : (b >= s.outputBuckets ? s.outputBuckets - 1 : b);
}

// Centipawns for the side to move from the exact output sum: integer
// division truncating toward zero, as the trainer's quantisation assumes.
// Only a net with absurd weights goes beyond an int (a trained one stays
// within thousands): it gets the int's end, never a wrapped value.
constexpr int centipawns(int64_t outputSum, int32_t outputBias, int64_t scale) {
  const int64_t cp = (outputSum / QA + outputBias) * scale / (QA * QB);
  return static_cast<int>(cp < -INT32_MAX ? -INT32_MAX : cp > INT32_MAX ? INT32_MAX : cp);
}

// CRC-32 as zlib computes it (reflected 0xEDB88320, initial and final xor
// 0xFFFFFFFF), the file's last four bytes.
inline constexpr std::array<uint32_t, 256> CrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}();

inline uint32_t crc32(const unsigned char* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = CrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace nnue::format
