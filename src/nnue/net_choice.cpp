#include "nnue/net_choice.h"

#include <cstdio>
#include <cstdlib>

#include "nnue/embedded_net.h"

namespace nnue {

NetChoice::NetChoice() : name_(embeddedNetName()) {}

const Network &NetChoice::network() {
  if (embeddedPending_) {
    std::string problem;
    // The build checks nothing of the file it embeds: a broken one can only
    // be reported here.
    if (!readEmbeddedNet(net_, problem)) {
      std::fprintf(stderr, "The embedded net %s is unusable: %s\n", embeddedNetName(),
                   problem.c_str());
      std::exit(1);
    }
    embeddedPending_ = false;
  }
  return net_;
}

bool NetChoice::choose(const std::string &name, std::string &problem) {
  if (name == embeddedNetName()) {
    if (name_ != name) {
      name_ = name;
      embeddedPending_ = true;
      ++generation_;
    }
    return true;
  }
  if (!net_.readFile(name, problem)) return false;
  name_ = name;
  embeddedPending_ = false;
  ++generation_;
  return true;
}

}  // namespace nnue
