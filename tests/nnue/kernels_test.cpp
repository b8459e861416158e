// Every instruction set's kernels this processor runs against the portable
// ones, bit for bit: sums that wrap around int16, output sums as large as
// the format allows (which would overflow a 32-bit lane kept too long),
// hidden widths that are odd multiples of 16 (the widest vectors' tail),
// and whole evaluations of random nets.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "nnue/accumulator.h"
#include "nnue/evaluator.h"
#include "nnue/kernels.h"
#include "nnue/output.h"
#include "nnue/random_net.h"
#include "test_tables.h"

using namespace nnue;

namespace {

using Values = std::vector<int16_t>;

// Gives the vector kernels and their portable counterparts the same inputs and demands identical
// results, with no tolerance. Inputs come from a function of the index, which makes extreme
// patterns and random data equally easy to state. The output kernel is tested on clipping and
// large sums, the accumulator kernels on int16 wraparound.
Values filled(int n, const std::function<int16_t(int)>& f) {
  Values v(n);
  for (int i = 0; i < n; ++i) v[i] = f(i);
  return v;
}

// The vector sets this processor runs; the portable one is the reference.
std::vector<KernelSet> runnableVectorSets() {
  std::vector<KernelSet> sets;
  for (const KernelSet& set : kernelSets())
    if (set.build != kernelSets()[0].build && set.supported()) sets.push_back(set);
  return sets;
}

const KernelSet& reference() { return kernelSets()[0]; }

constexpr int Widths[] = {16, 48, 256, 272, 512, 528, format::MaxHidden};

}  // namespace

// Whichever path the build chose, the engine's kernels are one of the sets.
TEST(NnueKernels, TheEnginesPathIsOneOfTheSets) {
  bool found = false;
  for (const KernelSet& set : kernelSets()) found = found || std::string(set.name) == BuiltPathName;
  EXPECT_TRUE(found) << BuiltPathName;
  EXPECT_TRUE(kernelSets()[0].supported());
}

TEST(NnueKernels, OutputSumsMatchThePortableOnes) {
  std::mt19937 random(3);
  const struct {
    const char* name;
    std::function<int16_t(int)> acc;
    std::function<int16_t(int)> weight;
  } cases[] = {
      {"all saturated, weights 127", [](int) { return int16_t{format::QA}; },
       [](int) { return int16_t{127}; }},
      {"all saturated, weights -127", [](int) { return int16_t{32767}; },
       [](int) { return int16_t{-127}; }},
      {"all negative", [](int) { return int16_t{-32768}; }, [](int) { return int16_t{127}; }},
      {"alternating signs", [](int i) { return int16_t(i % 2 ? format::QA : -1); },
       [](int i) { return int16_t(i % 3 ? 127 : -127); }},
      {"at the clip", [](int i) { return int16_t(format::QA - 1 + i % 3); },
       [](int) { return int16_t{-127}; }},
      {"random", [&](int) { return int16_t(int(random() % 700) - 200); },
       [&](int) { return int16_t(int(random() % 255) - 127); }},
  };
  for (const KernelSet& set : runnableVectorSets())
    for (int hidden : Widths)
      for (const auto& c : cases) {
        const Values us = filled(hidden, c.acc), them = filled(hidden, c.acc),
                     weights = filled(2 * hidden, c.weight);
        EXPECT_EQ(set.outputSum(us.data(), them.data(), weights.data(), hidden),
                  reference().outputSum(us.data(), them.data(), weights.data(), hidden))
            << set.name << ", " << c.name << ", hidden " << hidden;
      }
}

// The largest sum there is: every value saturated, every weight 127.
TEST(NnueKernels, OutputSumIsExactAtItsLargest) {
  const Values acc(format::MaxHidden, format::QA), weights(2 * format::MaxHidden, 127);
  for (const KernelSet& set : runnableVectorSets())
    EXPECT_EQ(set.outputSum(acc.data(), acc.data(), weights.data(), format::MaxHidden),
              int64_t{2} * format::MaxHidden * format::QA * format::QA * 127)
        << set.name;
}

TEST(NnueKernels, AccumulatorKernelsMatchThePortableOnesThroughWraparound) {
  std::mt19937 random(5);
  const auto any = [&](int) { return static_cast<int16_t>(random()); };
  for (const KernelSet& set : runnableVectorSets())
    for (int hidden : Widths) {
      const Values bias = filled(hidden, any);
      std::vector<Values> rows;
      for (int k = 0; k < 64; ++k) rows.push_back(filled(hidden, any));
      std::vector<const int16_t*> pointers;
      for (const Values& r : rows) pointers.push_back(r.data());
      const std::string where = std::string(set.name) + ", hidden " + std::to_string(hidden);

      Values out(hidden), expected(hidden);
      set.build(out.data(), bias.data(), pointers.data(), 32, hidden);
      reference().build(expected.data(), bias.data(), pointers.data(), 32, hidden);
      EXPECT_EQ(out, expected) << "build, " << where;

      for (int added = 0; added <= MaxRowsAdded; ++added)
        for (int removed = 0; removed <= MaxRowsRemoved; ++removed) {
          set.update(out.data(), bias.data(), pointers.data(), added, pointers.data() + 2,
                     removed, hidden);
          reference().update(expected.data(), bias.data(), pointers.data(), added,
                             pointers.data() + 2, removed, hidden);
          EXPECT_EQ(out, expected) << added << " added, " << removed << " removed, " << where;
        }

      // A refresh writes the cached sums and the frame's alike, with any
      // number of rows, none too.
      for (const auto& [added, removed] : {std::pair{0, 0}, {1, 0}, {3, 5}, {32, 32}}) {
        Values cached = bias, expectedCached = bias;
        set.refresh(cached.data(), out.data(), pointers.data(), added, pointers.data() + 32,
                    removed, hidden);
        reference().refresh(expectedCached.data(), expected.data(), pointers.data(), added,
                            pointers.data() + 32, removed, hidden);
        EXPECT_EQ(cached, expectedCached) << "refresh " << added << "/" << removed << ", " << where;
        EXPECT_EQ(out, expected) << "refresh " << added << "/" << removed << ", " << where;
      }
    }
}

// Whole evaluations from scratch through each path, on random nets of both
// versions (widths with a tail among them) and the positions of random games;
// output weights up to 127 (whole), up to 16319 (split in halves) and beyond
// (portable).
TEST(NnueKernels, EveryPathEvaluatesRandomNetsAlike) {
  initBoardTables();
  const RandomNetShape shapes[] = {{256, 127},   {48, 127},
                                   {80, 127, 2, 8, true, 8}, {528, 127, 2, 4, false, 3},
                                   {256, 2000},  {80, 16319, 2, 8, true, 8},
                                   {48, 20000}};
  std::mt19937 random(9);
  for (const RandomNetShape& shape : shapes) {
    Network net;
    std::string problem;
    const auto bytes = randomNetFile(17, shape);
    ASSERT_TRUE(net.read(bytes.data(), bytes.size(), problem)) << problem;
    for (int game = 0; game < 4; ++game) {
      Position pos;
      pos.setFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false);
      std::vector<PositionState> states(200);
      for (int ply = 0; ply < 200; ++ply) {
        const LegalMoves legal(pos);
        if (legal.size() == 0) break;
        for (const KernelSet& set : runnableVectorSets())
          ASSERT_EQ(freshEvaluate(net, pos, set), referenceEvaluate(net, pos))
              << set.name << ", hidden " << shape.hidden << ": " << pos.toFen();
        pos.doMove(legal.moves[random() % legal.size()].move, states[ply]);
      }
    }
  }
}
