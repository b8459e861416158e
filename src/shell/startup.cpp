#include "shell/startup.h"

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "search/tables.h"

void initProgramTables() {
  initBitboards();
  initZobrist();
  initPieceSquare();
  initKpk();
  allocateEvalTables(0);
  initSearchTables();
}
