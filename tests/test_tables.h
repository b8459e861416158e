// Program-wide tables for tests, built once per test binary.
#pragma once

#include <mutex>

#include "board/bitboard.h"
#include "board/zobrist.h"

inline void initBoardTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    initBitboards();
    initZobrist();
    initPieceSquare();
  });
}
