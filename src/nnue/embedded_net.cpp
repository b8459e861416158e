#include "nnue/embedded_net.h"

// The assembler copies the file in (.incbin): no generated source to
// compile, so a net of any size costs the build nothing. The symbols are
// global so that a link-time optimised build, which may place this asm in
// another partition, still resolves them.
asm(".pushsection .rodata\n"
    ".balign 64\n"
    ".globl kestrunEmbeddedNet\n"
    ".type kestrunEmbeddedNet, @object\n"
    "kestrunEmbeddedNet:\n"
    ".incbin \"" KESTRUN_NET_FILE "\"\n"
    ".globl kestrunEmbeddedNetEnd\n"
    ".type kestrunEmbeddedNetEnd, @object\n"
    "kestrunEmbeddedNetEnd:\n"
    ".popsection\n");

extern "C" const unsigned char kestrunEmbeddedNet[];
extern "C" const unsigned char kestrunEmbeddedNetEnd[];

namespace nnue {

NetFileBytes embeddedNetFile() {
  return {kestrunEmbeddedNet, static_cast<size_t>(kestrunEmbeddedNetEnd - kestrunEmbeddedNet)};
}

const char* embeddedNetName() { return KESTRUN_NET_NAME; }

}  // namespace nnue
