/*
 * Loads raw training records, drops the invalid ones and turns the rest into feature indices and
 * targets seen from the side to move. decode does no checking of its own and depends on isValid
 * having passed, which loadRecords ensures for whatever it appends.
 */
#include "train/record.h"

#include <bit>
#include <cstdio>
#include <memory>

namespace kestrun::train {

bool isValid(const TrainingRecord& r) {
  const int count = std::popcount(r.occupied);
  // Checked before the loop, since the 16 piece bytes hold only 32 codes.
  if (count > MaxPieces || r.result > 2) return false;
  int kings[2] = {0, 0};
  for (int i = 0; i < count; ++i) {
    const int code = pieceCode(r, i);
    if (code >= 12) return false;
    // Type 5 is the king, so the codes are 5 for White and 11 for Black.
    if (code % 6 == 5) ++kings[code / 6];
  }
  return kings[0] == 1 && kings[1] == 1;
}

Sample decode(const TrainingRecord& r) {
  Sample s;
  const int stm = r.flags & 1;
  uint64_t bits = r.occupied;
  // Each step clears the lowest set bit, so code i belongs to the i-th occupied square in
  // ascending order.
  for (int i = 0; bits; ++i, bits &= bits - 1) {
    const int square = std::countr_zero(bits);
    const int code = pieceCode(r, i);
    const int colour = code / 6, type = code % 6;
    s.us[i] = uint16_t(featureIndex(stm, colour, type, square));
    s.them[i] = uint16_t(featureIndex(stm ^ 1, colour, type, square));
    s.count = i + 1;
  }
  // With Black to move, a score of 120 becomes -120 and a White win (2) becomes 0.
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
  if (bytes < 0 || bytes % sizeof(TrainingRecord) != 0) {
    error = path + ": size is not a multiple of 32 bytes";
    return -1;
  }
  // Records already in out stay untouched, and a failed read cuts the vector back to this length.
  const size_t first = out.size();
  const size_t count = size_t(bytes) / sizeof(TrainingRecord);
  out.resize(first + count);
  if (std::fread(out.data() + first, sizeof(TrainingRecord), count, file.get()) != count) {
    out.resize(first);
    error = path + ": read failed";
    return -1;
  }
  // Drop invalid records in place, so one bad record does not cost the file.
  size_t kept = first;
  // kept never passes i, so no record is overwritten before it has been examined.
  for (size_t i = first; i < out.size(); ++i)
    if (isValid(out[i])) out[kept++] = out[i];
  const long long dropped = (long long)(out.size() - kept);
  out.resize(kept);
  return dropped;
}

}  // namespace kestrun::train
