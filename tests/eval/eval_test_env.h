// One-time set-up of the program-wide tables the evaluation tests need.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/weights.h"
#include "test_tables.h"

// The evaluation options the tests read the weights with; a test that
// changes them sets them back to the defaults.
inline EvalOptions& testEvalOptions() {
  static EvalOptions options;
  return options;
}

// The evaluation caches and weights of the tests' one thread.
inline EvalTables& testEvalTables() {
  static EvalTables tables;
  tables.allocate();  // allocates on the first call only
  return tables;
}

// The weights the evaluation tests evaluate with, as a search would set them.
inline void useTestWeights(const EvalOptions& options, Color us) {
  testEvalTables().weights = buildEvalWeights(options, us);
}

inline void initEvalTestEnv() {
  static bool done = [] {
    initProgramTables();
    useTestWeights(testEvalOptions(), White);
    return true;
  }();
  (void)done;
}

// FEN lines of a file under tests/data.
inline std::vector<std::string> readFens(const std::string& name) {
  std::vector<std::string> fens;
  std::ifstream in(std::string(KESTRUN_TEST_DATA) + "/" + name);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) fens.push_back(line);
  return fens;
}

// Evaluation with the weights read for the side to move, as a search does.
inline Value evalForSideToMove(const Position& pos) {
  useTestWeights(testEvalOptions(), pos.sideToMove());
  Value margin;
  return evaluate(pos, testEvalTables(), margin);
}

// A fresh material table of its own, probed with positions set up from FEN.
class MaterialTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initEvalTestEnv();
    table.init();
  }
  const MaterialInfo& probe(const std::string& fen) {
    EXPECT_TRUE(pos.setFromFen(fen, false)) << fen;
    return *table.probe(pos);
  }

  MaterialInfoTable table;
  Position pos;
};
