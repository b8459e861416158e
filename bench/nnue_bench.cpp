// The net's three costs, each per operation over the same positions as the
// evaluation benchmark's roots and their children: a rebuild of both
// accumulators from the board, an incremental update by one move (recorded
// and applied), and the output layer on an up-to-date accumulator. The
// embedded net, whatever its values: only its shape counts here.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/zobrist.h"
#include "movegen/movegen.h"
#include "nnue/embedded_net.h"
#include "nnue/evaluator.h"

namespace {

const char* const Roots[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1P5/8 w - - 0 1",
    "8/8/p1p5/1p5p/1P5p/8/PPP2K1p/4R1rk w - - 0 1",
};

struct Sample {
  std::unique_ptr<Position> pos;
  std::vector<Move> moves;
};

const nnue::Network& net() {
  static nnue::Network network;
  if (network.empty()) {
    std::string problem;
    if (!nnue::readEmbeddedNet(network, problem)) std::abort();
  }
  return network;
}

std::vector<Sample>& samples() {
  static std::vector<Sample> list = [] {
    initBitboards();
    initZobrist();
    std::vector<Sample> out;
    const auto add = [&out](const Position& pos) {
      Sample s{std::make_unique<Position>(), {}};
      s.pos->copyPosition(pos);
      for (const ScoredMove& m : LegalMoves(pos)) s.moves.push_back(m.move);
      out.push_back(std::move(s));
    };
    for (const char* fen : Roots) {
      Position pos;
      pos.setFromFen(fen, false);
      add(pos);
      for (const ScoredMove& m : LegalMoves(pos)) {
        PositionState st;
        pos.doMove(m.move, st);
        add(pos);
        pos.undoMove(m.move);
      }
    }
    return out;
  }();
  return list;
}

void BM_NnueRefresh(benchmark::State& state) {
  nnue::Evaluator ev(net());
  int64_t done = 0;
  for (auto _ : state)
    for (const Sample& s : samples()) {
      ev.reset(*s.pos);
      benchmark::DoNotOptimize(ev.accumulator(White));
      ++done;
    }
  state.SetItemsProcessed(done);
}
BENCHMARK(BM_NnueRefresh);

// One evaluator a position, each reset to it, as a search thread's is at
// the parent of the moves it tries.
std::vector<std::unique_ptr<nnue::Evaluator>> evaluatorsAtEachSample() {
  std::vector<std::unique_ptr<nnue::Evaluator>> evs;
  for (const Sample& s : samples()) {
    evs.push_back(std::make_unique<nnue::Evaluator>(net()));
    evs.back()->reset(*s.pos);
  }
  return evs;
}

// Every legal move of each position, applied to the position's accumulator
// and taken back; the board itself is not moved, as update reads only the
// recorded changes.
void BM_NnueUpdate(benchmark::State& state) {
  auto evs = evaluatorsAtEachSample();
  int64_t done = 0;
  for (auto _ : state)
    for (size_t i = 0; i < evs.size(); ++i) {
      const Sample& s = samples()[i];
      nnue::Evaluator& ev = *evs[i];
      for (Move m : s.moves) {
        ev.push(*s.pos, m);
        ev.update(*s.pos);
        benchmark::DoNotOptimize(ev.accumulator(White));
        ev.pop();
      }
      done += static_cast<int64_t>(s.moves.size());
    }
  state.SetItemsProcessed(done);
}
BENCHMARK(BM_NnueUpdate);

void BM_NnueOutput(benchmark::State& state) {
  auto evs = evaluatorsAtEachSample();
  int64_t done = 0, sum = 0;
  for (auto _ : state)
    for (size_t i = 0; i < evs.size(); ++i, ++done) sum += evs[i]->evaluate(*samples()[i].pos);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(done);
}
BENCHMARK(BM_NnueOutput);

}  // namespace

BENCHMARK_MAIN();
