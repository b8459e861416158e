// The search's half of the conversation with whoever started it: the
// command loop, a benchmark or a test. The main worker sends its lines
// through it; the search itself never reads input, writes output or opens
// a file.
#pragma once

#include <string>

class SearchListener {
 public:
  virtual ~SearchListener() = default;

  // One or more whole lines ("info ...", "bestmove ..."), each ending in a
  // newline. From the main worker only, while the search runs.
  virtual void send(const std::string& lines) = 0;
  // Lines for the search log ("Use Search Log"), from the main worker only.
  virtual void log(const std::string&) {}
};

// Sends nothing: searches nobody listens to.
class SilentListener : public SearchListener {
 public:
  void send(const std::string&) override {}
};
