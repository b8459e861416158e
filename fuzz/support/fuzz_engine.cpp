#include "support/fuzz_engine.h"

#include <cstdio>
#include <cstdlib>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "search/tables.h"
#include "search/threads.h"
#include "shell/options.h"
#include "shell/services.h"

void prepareEngine(bool withThreadPool) {
  static const bool tables = [] {
    initBitboards();
    initZobrist();
    initPieceSquare();
    initKpk();
    allocateEvalTables(0);
    initSearchTables();
    return true;
  }();
  (void)tables;
  static bool pool = false;
  if (withThreadPool && !pool) {
    initThreads();
    pool = true;
  }
  captureOutputForTesting(true);
}

void tameSearchOptions(int threads) {
  Options["Hash"].setValue("4");
  Options["Use Search Log"].setValue("false");
  Options["OwnBook"].setValue("false");
  Options["Threads"].setValue(std::to_string(threads));
  Options["Minimum Split Depth"].setValue("4");
}

void failOn(const std::string& problem) {
  if (problem.empty()) return;
  std::fprintf(stderr, "\n%s\n", problem.c_str());
  std::abort();
}
