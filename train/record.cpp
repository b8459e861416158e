/*
 * Converts training records to and from their 32-byte form, checks them and turns them into
 * network inputs. The piece codes follow the set bits of occupied from the lowest square up, and
 * isValid and decode both count on that order. unpack checks nothing, so a record has to pass
 * isValid before decode sees it, as loadRecords ensures for those it returns. makeShape builds the
 * king-bucket table that decode passes on to featureIndex.
 */
#include "train/record.h"

#include <bit>
#include <cstdio>
#include <memory>

namespace kestrun::train {

TrainingRecord unpack(const uint8_t* in) {
  using namespace record_layout;
  TrainingRecord r;
  r.occupied = getLE(in + Occupied, 8);
  for (size_t i = 0; i < PieceBytes; ++i) r.pieces[i] = in[Pieces + i];
  // The cast restores the sign: the bytes 9C FF read as 65436 and become -100.
  r.score = int16_t(getLE(in + Score, 2));
  r.result = in[Result];
  r.flags = in[Flags];
  r.epSquare = in[EpSquare];
  r.halfmoveClock = in[HalfmoveClock];
  r.fullmoveNumber = uint16_t(getLE(in + FullmoveNumber, 2));
  return r;
}

void pack(const TrainingRecord& r, uint8_t* out) {
  using namespace record_layout;
  putLE(out + Occupied, r.occupied, 8);
  for (size_t i = 0; i < PieceBytes; ++i) out[Pieces + i] = r.pieces[i];
  putLE(out + Score, uint16_t(r.score), 2);
  out[Result] = r.result;
  out[Flags] = r.flags;
  out[EpSquare] = r.epSquare;
  out[HalfmoveClock] = r.halfmoveClock;
  putLE(out + FullmoveNumber, r.fullmoveNumber, 2);
}

namespace {

// Buckets of the own king's square on files a to d (the mirror folds e to
// h onto them), rank by rank from the own back rank.
constexpr uint8_t Preset4[8][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}, {2, 2, 2, 2},
                                   {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}, {3, 3, 3, 3}};
// Every entry must stay below the preset's bucket count, because Layout sizes the input weights by
// that count.
constexpr uint8_t Preset8[8][4] = {{0, 1, 2, 3}, {4, 4, 5, 5}, {6, 6, 6, 6}, {6, 6, 6, 6},
                                   {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}, {7, 7, 7, 7}};
constexpr uint8_t Preset16[8][4] = {{0, 1, 2, 3},     {4, 5, 6, 7},     {8, 8, 9, 9},
                                    {10, 10, 11, 11}, {12, 12, 13, 13}, {12, 12, 13, 13},
                                    {14, 14, 15, 15}, {14, 14, 15, 15}};

}  // namespace

// All other fields keep the defaults of format::Shape. makeShape starts from this too and
// overrides what differs.
format::Shape plainShape(int hidden) {
  format::Shape s;
  s.hidden = hidden;
  return s;
}

// On failure shape is left as it was.
bool makeShape(int kingBuckets, int outputBuckets, int hidden, format::Shape& shape) {
  if (outputBuckets != 1 && outputBuckets != 8) return false;
  const uint8_t(*preset)[4] = kingBuckets == 4    ? Preset4
                              : kingBuckets == 8  ? Preset8
                              : kingBuckets == 16 ? Preset16
                                                  : nullptr;
  // preset is null both for one bucket and for an unsupported count; only the latter is refused.
  if (!preset && kingBuckets != 1) return false;
  shape = plainShape(hidden);
  shape.kingBuckets = kingBuckets;
  shape.outputBuckets = outputBuckets;
  shape.mirror = preset != nullptr;
  if (preset)
    for (int sq = 0; sq < 64; ++sq) {
      const int file = sq & 7;
      // Square 6 has file 6, which folds to 7 - 6 = 1, so under Preset8 it gets bucket 1, the same
      // as square 1.
      shape.kingBucket[sq] = preset[sq >> 3][file < 4 ? file : 7 - file];
    }
  return true;
}

bool isValid(const TrainingRecord& r) {
  const int count = std::popcount(r.occupied);
  // The count has to be checked before the loop, which would otherwise read codes beyond the end
  // of pieces.
  if (count > MaxPieces || r.result > 2) return false;
  int kings[2] = {0, 0};
  for (int i = 0; i < count; ++i) {
    const int code = pieceCode(r, i);
    if (code >= record_layout::PieceCodes) return false;
    // Codes run through six types per colour, so 5 and 11 are the two kings.
    if (code % 6 == 5) ++kings[code / 6];
  }
  return kings[0] == 1 && kings[1] == 1;
}

Sample decode(const TrainingRecord& r, const format::Shape& shape) {
  Sample s;
  // The flag is bit 0, so stm is 0 or 1: it indexes king directly, and stm ^ 1 is the other side.
  const int stm = r.flags & record_layout::FlagBlackToMove;
  int king[2] = {0, 0};
  uint64_t bits = r.occupied;
  // The kings are found in a pass of their own, since every feature index needs its perspective's
  // king square and the king may come after other pieces in square order.
  for (int i = 0; bits; ++i, bits &= bits - 1) {
    const int code = pieceCode(r, i);
    if (code % 6 == 5) king[code / 6] = std::countr_zero(bits);
  }
  bits = r.occupied;
  for (int i = 0; bits; ++i, bits &= bits - 1) {
    const int square = std::countr_zero(bits);
    const int code = pieceCode(r, i);
    const int colour = code / 6, type = code % 6;
    s.us[i] = uint16_t(format::featureIndex(shape, stm, king[stm], colour, type, square));
    s.them[i] =
        uint16_t(format::featureIndex(shape, stm ^ 1, king[stm ^ 1], colour, type, square));
    s.count = i + 1;
  }
  s.bucket = format::outputBucket(shape, s.count);
  // Both targets change to the mover's view: with Black to move, a score of 120 becomes -120, and
  // result 0, a Black win, becomes 1.
  s.score = stm == 0 ? r.score : -float(r.score);
  s.result = stm == 0 ? r.result * 0.5f : 1.0f - r.result * 0.5f;
  return s;
}

long long loadRecords(const std::string& path, std::vector<TrainingRecord>& out,
                      std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = path + ": cannot open";
    return -1;
  }
  std::fseek(file.get(), 0, SEEK_END);
  const long long bytes = std::ftell(file.get());
  std::fseek(file.get(), 0, SEEK_SET);
  // An empty file passes this test and yields 0 with nothing appended.
  if (bytes < 0 || bytes % record_layout::Bytes != 0) {
    error = path + ": size is not a multiple of 32 bytes";
    return -1;
  }
  const size_t count = size_t(bytes) / record_layout::Bytes;
  std::vector<uint8_t> raw(static_cast<size_t>(bytes));
  // The whole file is read before anything is appended, so out is unchanged when -1 is returned.
  if (std::fread(raw.data(), 1, raw.size(), file.get()) != raw.size()) {
    error = path + ": read failed";
    return -1;
  }
  // Invalid records are dropped, so one bad record does not cost the file.
  long long dropped = 0;
  for (size_t i = 0; i < count; ++i) {
    const TrainingRecord r = unpack(raw.data() + i * record_layout::Bytes);
    if (isValid(r)) out.push_back(r);
    else ++dropped;
  }
  return dropped;
}

}  // namespace kestrun::train
