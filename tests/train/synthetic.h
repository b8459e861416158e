// Random positions for the trainer's tests: two kings and up to 30 other
// pieces on distinct squares (pawns off the back ranks), scored by material
// with some noise, so a net has something simple to learn.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "train/record.h"

namespace kestrun::train::testing {

// board[s] is colour * 6 + type, or -1 for an empty square.
inline TrainingRecord makeRecord(const std::array<int, 64>& board, int sideToMove, int score,
                                 int result) {
  TrainingRecord r{};
  int n = 0;
  for (int s = 0; s < 64; ++s) {
    if (board[s] < 0) continue;
    r.occupied |= uint64_t(1) << s;
    r.pieces[n / 2] |= uint8_t(board[s] << ((n & 1) * 4));
    ++n;
  }
  r.score = int16_t(score);
  r.result = uint8_t(result);
  r.flags = uint8_t(sideToMove);
  r.epSquare = 64;
  r.fullmoveNumber = 1;
  return r;
}

inline std::vector<TrainingRecord> syntheticRecords(size_t count, uint64_t seed) {
  static constexpr int Value[6] = {100, 300, 320, 500, 900, 0};
  std::mt19937_64 rng(seed);
  std::vector<TrainingRecord> out;
  out.reserve(count);
  while (out.size() < count) {
    std::array<int, 64> board;
    board.fill(-1);
    auto place = [&](int code) {
      for (;;) {
        const int s = int(rng() % 64);
        const bool backRank = s < 8 || s >= 56;
        if (board[s] < 0 && !(code % 6 == 0 && backRank)) {
          board[s] = code;
          return;
        }
      }
    };
    place(5);
    place(11);
    int material = 0;
    const int extra = int(rng() % 31);
    for (int i = 0; i < extra; ++i) {
      const int colour = int(rng() % 2), type = int(rng() % 5);
      place(colour * 6 + type);
      material += colour == 0 ? Value[type] : -Value[type];
    }
    const int score = std::clamp(material + int(rng() % 101) - 50, -3000, 3000);
    const double white = 1.0 / (1.0 + std::exp(-score / 400.0));
    const double draw = std::uniform_real_distribution<double>(0, 1)(rng);
    const int result = draw < 0.3 ? 1 : (std::uniform_real_distribution<double>(0, 1)(rng) < white ? 2 : 0);
    out.push_back(makeRecord(board, int(rng() % 2), score, result));
  }
  return out;
}

}  // namespace kestrun::train::testing
