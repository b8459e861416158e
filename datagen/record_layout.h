// The 32-byte training record's layout as plain integers, shared by the data
// generator that writes records and the trainer that reads them without
// linking the board. The field meanings are in datagen/training_record.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace record_layout {

constexpr size_t Bytes = 32;
// Byte offsets, little-endian fields.
constexpr size_t Occupied = 0;        // uint64
constexpr size_t Pieces = 8;          // uint8[16], 4-bit codes, low nibble first
constexpr size_t PieceBytes = 16;
constexpr size_t Score = 24;          // int16, White's point of view
constexpr size_t Result = 26;         // uint8, 0 Black won, 1 draw, 2 White won
constexpr size_t Flags = 27;          // uint8
constexpr size_t EpSquare = 28;       // uint8, 64 for none
constexpr size_t HalfmoveClock = 29;  // uint8
constexpr size_t FullmoveNumber = 30; // uint16

constexpr int MaxPieces = 32;
constexpr int PieceCodes = 12;  // colour * 6 + type
constexpr uint8_t FlagBlackToMove = 1;
constexpr int CastlingShift = 1;  // bits 1..4: White short, White long, Black short, Black long
constexpr uint8_t ResultDraw = 1;

inline uint64_t getLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

inline void putLE(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The code of the i-th occupied square in ascending order.
constexpr int pieceCode(const uint8_t* pieces, int i) {
  return (pieces[i / 2] >> ((i & 1) * 4)) & 15;
}

}  // namespace record_layout
