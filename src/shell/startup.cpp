#include "shell/startup.h"

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/kpk.h"
#include "eval/piece_square.h"
#include "search/tables.h"

void initProgramTables() {
  initBitboards();
  initZobrist();
  initPieceSquare();
  initKpk();
  initSearchTables();
}
