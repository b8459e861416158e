// Common set-up of the shell tests: an engine of the test's own with
// default options, no input and its output captured into a string.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shell/engine.h"
#include "shell/startup.h"

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() : engine(makeEngine()), root(engine->root()), options(engine->options()) {
    engine->captureOutput(true);
  }
  static std::unique_ptr<Engine> makeEngine() {
    initProgramTables();
    return std::make_unique<Engine>(LineInput(""), 0);
  }
  // Runs one command line and returns what it printed.
  std::string run(const std::string& line) {
    engine->execute(line);
    return engine->takeOutput();
  }
  std::string fenAfter(const std::string& line) {
    run(line);
    return root.toFen();
  }

  std::unique_ptr<Engine> engine;
  Position& root;
  OptionTable& options;
};
