// Program-wide tables for tests, built once per test binary.
#pragma once

#include <mutex>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/piece_square.h"

// What the board and move generation need. The piece-square scores stay
// zero: they are the evaluation's values.
inline void initBoardTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    initBitboards();
    initZobrist();
  });
}

// The board's tables and the evaluation's piece-square values, for tests
// that evaluate or search.
inline void initEngineTables() {
  initBoardTables();
  static std::once_flag once;
  std::call_once(once, [] { initPieceSquare(); });
}
