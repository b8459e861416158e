// The net one engine evaluates with: the net built into the program, read
// when it is first needed so that start-up costs nothing, or a net read
// from a file. "EvalFile" names it: the embedded net's name chooses that
// net, any other name is a path.
#pragma once

#include <string>

#include "nnue/network.h"

namespace nnue {

class NetChoice {
 public:
  NetChoice();
  NetChoice(const NetChoice &) = delete;
  NetChoice &operator=(const NetChoice &) = delete;

  // The chosen net, read from the embedded file at the first call after it
  // was chosen.
  const Network &network();
  const std::string &name() const { return name_; }
  // False when the named file is no usable net: `problem` says why, and the
  // net in use stays.
  bool choose(const std::string &name, std::string &problem);
  // Changes whenever another net is chosen, so that values cached with one
  // net are not taken for another's.
  int generation() const { return generation_; }

 private:
  Network net_;
  std::string name_;
  bool embeddedPending_ = true;  // the embedded net is chosen but not read yet
  int generation_ = 0;
};

}  // namespace nnue
