// The learned evaluation of one search thread.
//
// How it fits: the net is a layer of its own between the board and the
// evaluation; it reads a Position and never changes it. Each search thread
// owns one Evaluator, a stack of accumulator frames, one a ply, beside its
// Position. Where the search makes a move it first calls push(pos, m) with
// the position BEFORE the move (which records the pieces that change and
// computes nothing), then pos.doMove; after pos.undoMove it calls pop(). A
// null move is pushNull()/pop(). evaluate(pos) brings the top frame up to
// date from the nearest computed frame below it (or rebuilds it from the
// board when that is cheaper) and runs the output layer, so nodes that
// never evaluate (cut by the hash, in check) cost no accumulator work. At
// the root the thread calls reset(pos); no other thread reads its
// evaluator. The Network is owned elsewhere (the embedded net, or one read
// from a file) and must outlive the evaluators reading it; a new net takes
// effect at the next reset. evaluate returns centipawns for the side to
// move, as the net was trained; the search converts them to its own units.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "nnue/aligned_buffer.h"
#include "nnue/features.h"
#include "nnue/network.h"

namespace nnue {

class Evaluator {
 public:
  // Every ply of the search and a margin; a deeper push still works, by
  // rebuilding from the board.
  static constexpr int Capacity = MaxPly + 32;

  // Without a net: push and pop work, nothing else until setNetwork.
  Evaluator() = default;
  explicit Evaluator(const Network& net) : net_(&net) {}
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // The net for the next reset.
  void setNetwork(const Network& net) { net_ = &net; }
  const Network& network() const { return *net_; }

  // Empties the stack and builds its one frame from the board.
  void reset(const Position& pos);
  void push(const Position& before, Move m);
  void pushNull();
  void pop();

  // Brings the top frame up to date; pos is the position it stands for.
  void update(const Position& pos);
  int evaluate(const Position& pos);

  int ply() const { return top_ + overflow_; }
  bool upToDate() const { return frames_[top_].values != nullptr; }
  // The top frame's sums for a perspective; only when upToDate().
  const int16_t* accumulator(Color perspective) const {
    return frames_[top_].values + perspective * net_->hidden();
  }

 private:
  struct Frame {
    // This frame's sums, both perspectives (White's first): its own storage,
    // or an ancestor's after a move that changed no feature (a null move).
    // Null while out of date.
    const int16_t* values;
    // -1: the changes are unknown (past the stack's end), rebuild.
    int dirtyCount;
    DirtyPiece dirty[MaxDirtyPieces];
  };

  int16_t* storage(int frame) { return storage_.get() + size_t(frame) * 2 * hidden_; }
  void prepare();
  void build(int frame, const Position& pos);
  void apply(int frame);

  const Network* net_ = nullptr;
  int hidden_ = 0;  // the net the storage was sized for
  AlignedBuffer storage_;
  int top_ = 0;
  // Pushes past Capacity: the top frame then stands for the deepest
  // position, and is rebuilt from the board whenever it is evaluated.
  int overflow_ = 0;
  Frame frames_[Capacity];
};

// The value of the position from scratch with the portable code alone: the
// reference the incremental and vector paths must equal.
int referenceEvaluate(const Network& net, const Position& pos);

}  // namespace nnue
