#include "support/fuzz_engine.h"

#include <cstdio>
#include <cstdlib>

#include "search/threads.h"
#include "shell/options.h"
#include "shell/services.h"
#include "shell/startup.h"

void prepareEngine(bool withThreadPool) {
  static const bool tables = [] {
    initProgramTables();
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
  // Inputs hold any bytes; the report shows the unprintable ones as \xNN.
  std::string text;
  for (unsigned char c : problem) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    text += (c >= 0x20 && c < 0x7f) || c == '\n' ? std::string(1, static_cast<char>(c)) : hex;
  }
  std::fprintf(stderr, "\n%s\n", text.c_str());
  std::abort();
}
