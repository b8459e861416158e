/*
 * Runs both table builders under one flag; concurrent callers wait for completion.
 */
#include "board/board_tables.h"

#include <mutex>

#include "board/bitboard.h"
#include "board/zobrist.h"

void initBoardTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    initBitboards();
    initZobrist();
  });
}
