/*
 * Builds the shared tables in dependency order behind one once flag; a caller arriving during the
 * build waits for it.
 */
#include "shell/startup.h"

#include <mutex>

#include "board/board_tables.h"
#include "eval/kpk.h"
#include "eval/piece_square.h"
#include "search/node_rules.h"

void initProgramTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    initBoardTables();
    initPieceSquare();
    initKpk();
    initSearchTables();
  });
}
