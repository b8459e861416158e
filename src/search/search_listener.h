// The search's half of the conversation with whoever started it: the
// command loop, a benchmark or a test. The search sends its lines through
// it and gives it the main thread now and then, so that the caller can read
// its input and answer "stop" or "ponderhit" by calling the searcher's
// stop and ponderhit; the search itself never reads input or writes output.
#pragma once

#include <string>

class SearchListener {
 public:
  virtual ~SearchListener() = default;

  // One or more whole lines ("info ...", "bestmove ..."), each ending in a
  // newline. From the main search thread only.
  virtual void send(const std::string& lines) = 0;
  // Called by the main search thread every so many nodes, and about every
  // millisecond while it waits at a split point; it must return quickly.
  virtual void poll() = 0;
  // A ponder or infinite search has ended by itself: returns once the
  // caller has stopped it or ended the ponder (or its input has ended).
  virtual void waitForStop() = 0;
};

// Sends nothing and never stops a search: searches that run to their limit.
class SilentListener : public SearchListener {
 public:
  void send(const std::string&) override {}
  void poll() override {}
  void waitForStop() override {}
};
