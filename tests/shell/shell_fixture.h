// Common set-up of the shell tests: board tables, default options, output
// captured into a string.
#pragma once

#include <gtest/gtest.h>

#include "shell/options.h"
#include "shell/services.h"
#include "shell/uci.h"
#include "test_tables.h"

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initEngineTables();
    Options.reset();
    captureOutputForTesting(true);
    setInputForTesting("");
    root.setFromFen(StartFEN, false);
  }
  void TearDown() override {
    captureOutputForTesting(false);
    Options.reset();
  }
  // Runs one command line and returns what it printed.
  std::string run(const std::string& line) {
    executeCommand(root, line);
    return takeCapturedOutput();
  }
  std::string fenAfter(const std::string& line) {
    run(line);
    return root.toFen();
  }

  Position root;
};
