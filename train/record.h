// The training record the data generator writes (datagen/record_layout.h),
// and the sample the trainer makes of it: the inputs of both perspectives
// under the net's shape (src/nnue/net_format.h), the output bucket and the
// targets. Records are decoded straight into input indices, without a board.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datagen/record_layout.h"
#include "src/nnue/net_format.h"

namespace kestrun::train {

namespace format = nnue::format;

struct TrainingRecord {
  uint64_t occupied;
  std::array<uint8_t, record_layout::PieceBytes> pieces;
  int16_t score;   // centipawns, White's point of view
  uint8_t result;  // 0 Black won, 1 draw, 2 White won
  uint8_t flags;   // bit 0: Black to move; bits 1..4 castling rights
  uint8_t epSquare;
  uint8_t halfmoveClock;
  uint16_t fullmoveNumber;
};
// The fields in the file's order and places, so that on a little-endian host
// a record's bytes are the file's (the tests write files so).
static_assert(sizeof(TrainingRecord) == record_layout::Bytes);
static_assert(offsetof(TrainingRecord, pieces) == record_layout::Pieces);
static_assert(offsetof(TrainingRecord, score) == record_layout::Score);
static_assert(offsetof(TrainingRecord, flags) == record_layout::Flags);
static_assert(offsetof(TrainingRecord, fullmoveNumber) == record_layout::FullmoveNumber);

constexpr int MaxPieces = record_layout::MaxPieces;

TrainingRecord unpack(const uint8_t* bytes);
void pack(const TrainingRecord& r, uint8_t* bytes);

// A record as the trainer sees it: input indices for both perspectives, the
// side to move's first, and the targets from the side to move's view.
struct Sample {
  int count = 0;
  int bucket = 0;  // output bucket
  std::array<uint16_t, MaxPieces> us{};
  std::array<uint16_t, MaxPieces> them{};
  float score = 0;   // centipawns, side to move's view
  float result = 0;  // 1 win, 0.5 draw, 0 loss, side to move's view
};

// The shape of a net of `hidden` units with a preset king-bucket layout
// (1, 4, 8 or 16 buckets; more than one mirrors) and 1 or 8 output
// buckets; false for another count.
bool makeShape(int kingBuckets, int outputBuckets, int hidden, format::Shape& shape);
// The plain shape: one king bucket, no mirroring, one output bucket.
format::Shape plainShape(int hidden);

inline int pieceCode(const TrainingRecord& r, int i) {
  return record_layout::pieceCode(r.pieces.data(), i);
}

// True when the record can be trained on: at most 32 pieces, valid codes,
// one king each, a known result.
bool isValid(const TrainingRecord& r);

// Requires isValid(r).
Sample decode(const TrainingRecord& r, const format::Shape& shape);

// Appends every record of the file to out; returns the number of invalid
// records dropped, or -1 (with a message in error) when the file cannot be
// read or its size is not a whole number of records.
long long loadRecords(const std::string& path, std::vector<TrainingRecord>& out,
                      std::string& error);

}  // namespace kestrun::train
