/*
 * Gives each fuzz input a fresh engine with small search options, and turns a check's problem text
 * into an abort, an empty text meaning success.
 */
#include "support/fuzz_engine.h"

#include <cstdio>
#include <cstdlib>

#include "shell/startup.h"

std::unique_ptr<Engine> makeFuzzEngine() {
  initProgramTables();
  auto engine = std::make_unique<Engine>(LineInput(""), 0);
  engine->captureOutput(true);
  return engine;
}

void tameSearchOptions(Engine& engine, int threads) {
  OptionTable& options = engine.options();
  options["Hash"].setValue("4");
  options["Use Search Log"].setValue("false");
  options["OwnBook"].setValue("false");
  options["Threads"].setValue(std::to_string(threads));
}

void failOn(const std::string& problem) {
  if (problem.empty()) return;
  // Inputs hold any bytes; the report shows the unprintable ones as \xNN.
  std::string text;
  // Reading bytes as unsigned keeps 0xff at "\xff"; a negative char would widen to eight hex
  // digits and be cut off by the buffer.
  for (unsigned char c : problem) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    text += (c >= 0x20 && c < 0x7f) || c == '\n' ? std::string(1, static_cast<char>(c)) : hex;
  }
  std::fprintf(stderr, "\n%s\n", text.c_str());
  std::abort();
}
