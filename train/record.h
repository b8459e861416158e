// The training record the data generator writes: 32 bytes, little-endian,
// files are plain concatenations of records. The trainer only needs the
// pieces, the side to move, the score and the result, so it decodes those
// straight into feature indices without building a board.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrun::train {

struct TrainingRecord {
  uint64_t occupied;
  std::array<uint8_t, 16> pieces;  // 4-bit codes, colour * 6 + type, low nibble first
  int16_t score;                   // centipawns, White's point of view
  uint8_t result;                  // 0 Black won, 1 draw, 2 White won
  uint8_t flags;                   // bit 0: Black to move; bits 1..4 castling rights
  uint8_t epSquare;
  uint8_t halfmoveClock;
  uint16_t fullmoveNumber;
};
static_assert(sizeof(TrainingRecord) == 32, "records are read and written as raw bytes");

constexpr int InputCount = 768;
constexpr int MaxPieces = 32;

// A record as the trainer sees it: feature indices for both perspectives,
// the side to move's first, and the targets from the side to move's view.
struct Sample {
  int count = 0;
  std::array<uint16_t, MaxPieces> us{};
  std::array<uint16_t, MaxPieces> them{};
  float score = 0;   // centipawns, side to move's view
  float result = 0;  // 1 win, 0.5 draw, 0 loss, side to move's view
};

// The input index of a piece (colour c, type t, square s) seen by
// perspective p, 0 White and 1 Black.
constexpr int featureIndex(int p, int c, int t, int s) {
  return (c == p ? 0 : 384) + t * 64 + (p == 0 ? s : s ^ 56);
}

inline uint8_t pieceCode(const TrainingRecord& r, int i) {
  return (r.pieces[i / 2] >> ((i & 1) * 4)) & 15;
}

// True when the record can be trained on: at most 32 pieces, valid codes,
// one king each, a known result.
bool isValid(const TrainingRecord& r);

// Requires isValid(r).
Sample decode(const TrainingRecord& r);

// Appends every record of the file to out; returns the number of invalid
// records dropped, or -1 (with a message in error) when the file cannot be
// read or its size is not a whole number of records.
long long loadRecords(const std::string& path, std::vector<TrainingRecord>& out,
                      std::string& error);

}  // namespace kestrun::train
