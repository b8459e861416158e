// libFuzzer target for the net reader. An input that starts as the magic
// does ('K') is a net file as it stands; any other first byte makes the rest
// a recipe: header fields, then weights, from which a file of the declared
// shape's size and a good checksum is built, so that the fuzzer gets past
// the size and checksum checks to the shape and to whatever weights a file
// may hold. A refused file must leave the net in use as it was. An
// accepted one must evaluate along a few moves as the from-scratch
// reference does, and give the search a value within its bounds, however
// wild its weights.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/net_evaluate.h"
#include "movegen/movegen.h"
#include "nnue/evaluator.h"
#include "nnue/network.h"
#include "nnue/random_net.h"
#include "shell/startup.h"

namespace {

using Bytes = std::vector<unsigned char>;
namespace format = nnue::format;

class Recipe {
 public:
  Recipe(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t word() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(byte()) << (8 * i);
    return v;
  }
  // The weights: the rest of the input over and over, zeros when none is left.
  uint8_t fill(size_t i) const { return at_ < size_ ? data_[at_ + i % (size_ - at_)] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

void put(Bytes& b, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Mostly what the reader accepts, sometimes any value: a high bit of the
// choosing byte lets the raw value through.
Bytes fileFromRecipe(Recipe& r) {
  const uint8_t version = r.byte();
  const bool v1 = version % 2 == 0;
  const uint8_t buckets = r.byte(), flags = r.byte(), hidden = r.byte(), outputs = r.byte();
  const uint8_t breaks = r.byte();
  format::Shape s;
  s.kingBuckets = v1 ? 1 : 1 + buckets % 4;
  s.mirror = !v1 && flags & 1;
  s.hidden = format::HiddenStep * (1 + hidden % 4);
  s.outputBuckets = v1 ? 1 : 1 + outputs % format::MaxOutputBuckets;
  Bytes b(format::Magic, format::Magic + 8);
  const uint32_t scale = r.word() % (format::MaxScale + 2);
  if (v1) {
    put(b, breaks & 1 ? version : format::Version1, 4);
    put(b, format::InputsPerBucket, 4);
    put(b, breaks & 2 ? hidden : uint32_t(s.hidden), 4);
  } else {
    put(b, breaks & 1 ? version : format::Version2, 4);
    put(b, format::InputsPerBucket, 4);
    put(b, breaks & 2 ? buckets : uint32_t(s.kingBuckets), 4);
    put(b, breaks & 4 ? flags : uint32_t(s.mirror), 4);
    for (int sq = 0; sq < 64; ++sq) {
      const uint8_t entry = r.byte();
      b.push_back(breaks & 8 ? entry : entry % s.kingBuckets);
    }
    put(b, breaks & 16 ? hidden : uint32_t(s.hidden), 4);
    put(b, breaks & 32 ? outputs : uint32_t(s.outputBuckets), 4);
    put(b, format::ActivationSCReLU, 4);
  }
  put(b, breaks & 64 ? format::QA + 1 : format::QA, 4);
  put(b, format::QB, 4);
  put(b, scale, 4);
  const size_t body = format::fileBytes(s, v1 ? format::Version1 : format::Version2) - b.size() - 4;
  for (size_t i = 0; i < body; ++i) b.push_back(r.fill(i));
  const uint32_t crc = format::crc32(b.data(), b.size());
  put(b, breaks & 128 ? ~crc : crc, 4);
  return b;
}

const char* const Fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
};

// A few moves from each position, the king's among them (bucket changes),
// the evaluation checked after each.
void evaluateAlong(const nnue::Network& net, Recipe& r) {
  nnue::Evaluator ev(net);
  for (const char* fen : Fens) {
    Position pos;
    if (!pos.setFromFen(fen, false)) std::abort();
    ev.reset(pos);
    std::deque<PositionState> states;
    for (int ply = 0; ply < 6; ++ply) {
      const int v = ev.evaluate(pos);
      if (v != nnue::referenceEvaluate(net, pos)) std::abort();
      const Value search = netValueToSearch(v);
      if (search >= ValueKnownWin || search <= -ValueKnownWin) std::abort();
      const LegalMoves legal(pos);
      if (legal.size() == 0) break;
      const Move m = legal.moves[r.byte() % legal.size()].move;
      ev.push(pos, m);
      pos.doMove(m, states.emplace_back());
    }
  }
}

// The net in use: a file the reader refuses must leave it as it was.
nnue::Network Kept;
Bytes KeptFile;
std::vector<int16_t> KeptWeights;

void loadKept() {
  std::string problem;
  if (!Kept.read(KeptFile.data(), KeptFile.size(), problem)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initProgramTables();
  KeptFile = nnue::randomNetFile(1, {32, 127, 2, 2, true, 2});
  loadKept();
  const int16_t* last = Kept.featureWeights(2 * format::InputsPerBucket - 1);
  KeptWeights.assign(last, last + 32);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Recipe recipe(data, size);
  Bytes file;
  if (size > 0 && data[0] != uint8_t(format::Magic[0])) {
    recipe.byte();
    file = fileFromRecipe(recipe);
  } else {
    file.assign(data, data + size);
  }

  std::string problem;
  if (Kept.read(file.data(), file.size(), problem)) {
    evaluateAlong(Kept, recipe);
    loadKept();
    return 0;
  }
  if (problem.empty()) std::abort();
  const format::Shape& s = Kept.shape();
  if (s.kingBuckets != 2 || s.hidden != 32 || s.outputBuckets != 2 ||
      std::memcmp(Kept.featureWeights(2 * format::InputsPerBucket - 1), KeptWeights.data(),
                  32 * sizeof(int16_t)) != 0)
    std::abort();
  return 0;
}
