// Evaluations per second over a fixed set of positions: a few opening,
// middlegame and endgame roots and every position two plies below them,
// visited in tree order as a search would. The material and pawn table hit
// rates are those of tables of the same size fed the same sequence.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/piece_square.h"
#include "eval/weights.h"
#include "movegen/movegen.h"
#include "shell/startup.h"

namespace {

const char* const Roots[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
    "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1",
    "8/3k4/8/8/3PK3/8/8/8 w - - 0 1",
    "8/8/8/2k5/2pP4/8/B7/4K3 b - - 0 1",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
};

// Held through pointers, so growth of the list moves the pointers only and each Position stays at
// its address.
std::vector<std::unique_ptr<Position>>& positions() {
  static std::vector<std::unique_ptr<Position>> list;
  return list;
}

void addCopy(const Position& pos) {
  auto copy = std::make_unique<Position>();
  copy->copyPosition(pos);
  positions().push_back(std::move(copy));
}

// Stores the position before going down to its children, which gives the tree order: at depth 2 a
// root, its first child, all replies to that child, then the second child. Positions reached by
// different move orders are stored again each time, and such repeats count towards the hit rates.
void collect(Position& pos, int depth) {
  addCopy(pos);
  if (!depth) return;
  LegalMoves moves(pos);
  for (const ScoredMove& m : moves) {
    // This state must outlive the whole recursion below the move, so it sits in the frame that
    // also takes the move back.
    PositionState st;
    pos.doMove(m.move, st);
    collect(pos, depth - 1);
    pos.undoMove(m.move);
  }
}

void setUp() {
  // The static initializer runs once however many benchmarks call this. The tables are filled
  // before the first FEN is set up and moves are generated.
  static bool done = [] {
    initProgramTables();
    for (const char* fen : Roots) {
      Position pos;
      pos.setFromFen(fen, false);
      collect(pos, 2);
    }
    return true;
  }();
  (void)done;
}

void BM_Evaluate(benchmark::State& state) {
  setUp();
  const auto& list = positions();
  MaterialInfoTable material;
  PawnInfoTable pawns;
  material.init();
  pawns.init();
  int64_t materialHits = 0, pawnHits = 0, probes = 0;
  for (const auto& p : list) {
    // The key is compared before the probe below, which puts this position's entry in the slot;
    // the other way round every position would count as a hit.
    materialHits += material.slot(p->materialKey())->key == p->materialKey();
    pawnHits += pawns.slot(p->pawnKey())->key == p->pawnKey();
    material.probe(*p);
    pawns.probe(*p);
    ++probes;
  }

  EvalTables tables;
  tables.allocate();
  Value sum = 0;
  // The tables live outside this loop, so from the second iteration on they hold what the previous
  // pass left in them.
  for (auto _ : state) {
    for (const auto& p : list) {
      Value margin;
      sum += evaluate(*p, tables, margin);
    }
  }
  // Using the sum keeps the evaluations from being optimized away.
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
  state.counters["positions"] = static_cast<double>(list.size());
  state.counters["material_hit_%"] = 100.0 * materialHits / probes;
  state.counters["pawn_hit_%"] = 100.0 * pawnHits / probes;
}
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond);

// Probes of fresh tables over the same positions: the fill path.
void BM_ProbeColdTables(benchmark::State& state) {
  setUp();
  const auto& list = positions();
  Value sum = 0;
  for (auto _ : state) {
    // Each iteration needs new tables, but building them is left out of the time. A key that
    // repeats within the pass may still find its entry, so not every probe has to fill one.
    state.PauseTiming();
    MaterialInfoTable material;
    PawnInfoTable pawns;
    material.init();
    pawns.init();
    state.ResumeTiming();
    for (const auto& p : list) {
      sum += material.probe(*p)->imbalance;
      sum += mgValue(pawns.probe(*p)->score);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_ProbeColdTables)->Unit(benchmark::kMillisecond);

void BM_InitKpk(benchmark::State& state) {
  setUp();
  for (auto _ : state) benchmark::DoNotOptimize(initKpk());
}
BENCHMARK(BM_InitKpk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
