// The training record of the learned evaluation: one position, its search
// score and the result of its game in 32 bytes. Record files are plain
// concatenations of records, without a header, so that they can be joined
// with `cat` and shuffled record by record.
//
// Layout, little-endian:
//   offset  type       field
//   0       uint64     occupied: bit s set when square s holds a piece
//                      (a1 = 0, b1 = 1, ..., h1 = 7, a2 = 8, ..., h8 = 63)
//   8       uint8[16]  pieces: a 4-bit code per occupied square, in
//                      ascending square order; the first square's code is
//                      the low nibble of byte 0, the second the high nibble
//                      of byte 0, and so on; unused nibbles 0.
//                      Code = colour * 6 + type: colour 0 White, 1 Black;
//                      type 0 pawn, 1 knight, 2 bishop, 3 rook, 4 queen,
//                      5 king
//   24      int16      score: the search score in centipawns from White's
//                      point of view (mate scores are never stored)
//   26      uint8      result: 0 Black won, 1 draw, 2 White won
//   27      uint8      flags: bit 0 Black to move; bits 1..4 castling
//                      rights White king side, White queen side, Black
//                      king side, Black queen side; bits 5..7 zero
//   28      uint8      epSquare: en-passant target 0..63, 64 for none
//   29      uint8      halfmoveClock: the fifty-move counter, clamped to 255
//   30      uint16     fullmoveNumber
//
// Castling rights name no rook: a position read back castles with the
// outermost rook of each side of the king, as X-FEN's "KQkq" does, and is a
// Chess960 position when its king or a castling rook is off the usual
// squares.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "board/position.h"
#include "datagen/record_layout.h"

constexpr int RecordBytes = int(record_layout::Bytes);

enum RecordResult : uint8_t { BlackWon = 0, Drawn = 1, WhiteWon = 2 };

struct TrainingRecord {
  uint64_t occupied = 0;
  uint8_t pieces[16] = {};
  int16_t score = 0;
  uint8_t result = Drawn;
  uint8_t flags = 0;
  uint8_t epSquare = 64;
  uint8_t halfmoveClock = 0;
  uint16_t fullmoveNumber = 1;

  bool operator==(const TrainingRecord&) const = default;
};

// The record of `pos`, whose move number the board does not keep. The
// score is clamped to int16.
TrainingRecord makeRecord(const Position& pos, int fullmoveNumber, int whiteScore, RecordResult result);

// The position of a record as a six-field FEN, with its Chess960 flag; an
// empty string for a record that does not describe a board (a nibble code
// above 11, more than 32 pieces).
std::string recordFen(const TrainingRecord& r, bool* chess960 = nullptr);
// The position of a record; false, with `problem` set, when the board code
// refuses it.
bool recordPosition(const TrainingRecord& r, Position& pos, std::string* problem = nullptr);

void packRecord(const TrainingRecord& r, uint8_t out[RecordBytes]);
TrainingRecord unpackRecord(const uint8_t in[RecordBytes]);

// Appends records to a file.
class RecordWriter {
 public:
  ~RecordWriter();
  bool open(const std::string& path);
  // All or, on a write error, false.
  bool write(const std::vector<TrainingRecord>& records);
  void close();

 private:
  std::FILE* file_ = nullptr;
};

// Reads a record file from the start.
class RecordReader {
 public:
  ~RecordReader();
  bool open(const std::string& path);
  // False at the end of the file (a trailing partial record is dropped:
  // `truncated` tells of it).
  bool next(TrainingRecord& r);
  bool truncated() const { return truncated_; }

 private:
  std::FILE* file_ = nullptr;
  bool truncated_ = false;
};

// Every record of a file; false when it cannot be opened or its size is not
// a whole number of records.
bool readRecordFile(const std::string& path, std::vector<TrainingRecord>& records);
