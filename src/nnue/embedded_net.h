// The net built into the engine: the file the build's KESTRUN_NET names,
// copied into the binary as it is, so that no file is needed at run time.
#pragma once

#include <cstddef>
#include <string>

#include "nnue/network.h"

namespace nnue {

struct NetFileBytes {
  const unsigned char* data;
  size_t size;
};

NetFileBytes embeddedNetFile();
// The embedded file's name (without its folder), which "EvalFile" names by
// default.
const char* embeddedNetName();
inline bool readEmbeddedNet(Network& net, std::string& problem) {
  const NetFileBytes file = embeddedNetFile();
  return net.read(file.data, file.size, problem);
}

}  // namespace nnue
