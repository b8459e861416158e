// The learned evaluation of one search thread.
//
// How it fits: the net is a layer of its own between the board and the
// evaluation; it reads a Position and never changes it. Each search thread
// owns one Evaluator, a stack of accumulator frames, one a ply, beside its
// Position. Where the search makes a move it first calls push(pos, m) with
// the position BEFORE the move (which records the pieces that change and
// computes nothing), then pos.doMove; after pos.undoMove it calls pop(). A
// null move is pushNull()/pop(). evaluate(pos) brings the top frame up to
// date from the nearest computed frame below it and runs the output layer,
// so nodes that never evaluate (cut by the hash, in check) cost no
// accumulator work. Each perspective is brought up to date on its own: a
// king move that changes its own perspective's king bucket or side of the
// mirror changes every input of that perspective, which is then refreshed
// from a cache (below) while the other perspective is updated as usual. At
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
#include "nnue/kernels.h"
#include "nnue/network.h"

namespace nnue {

class Evaluator {
 public:
  // Every ply of the search and a margin; a deeper push still works, by
  // refreshing from the board.
  static constexpr int Capacity = MaxPly + 32;

  // Without a net: push and pop work, nothing else until setNetwork.
  Evaluator() = default;
  explicit Evaluator(const Network& net) : net_(&net) {}
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  // The net for the next reset.
  void setNetwork(const Network& net) { net_ = &net; }
  const Network& network() const { return *net_; }

  // Empties the stack and the refresh cache and builds the one frame from
  // the board.
  void reset(const Position& pos);
  void push(const Position& before, Move m);
  void pushNull();
  void pop();

  // Brings the top frame up to date; pos is the position it stands for.
  void update(const Position& pos);
  int evaluate(const Position& pos);

  int ply() const { return top_ + overflow_; }
  bool upToDate() const { return frames_[top_].values[White] && frames_[top_].values[Black]; }
  // The top frame's sums for a perspective; only when upToDate().
  const int16_t* accumulator(Color perspective) const { return frames_[top_].values[perspective]; }

 private:
  struct Frame {
    // This frame's sums for each perspective: its own storage, or an
    // ancestor's after a move that changed no feature (a null move). Null
    // while out of date.
    const int16_t* values[2];
    // -1: the changes are unknown (past the stack's end), refresh.
    int dirtyCount;
    int kingDirty;  // the king's change among the dirty pieces, or -1
    DirtyPiece dirty[MaxDirtyPieces];
  };

  // The pieces of a position by colour and type (pawn first).
  struct Board {
    Bitboard pieces[2][6];
  };

  int16_t* storage(int frame) { return storage_.get() + size_t(frame) * 2 * hidden_; }
  int16_t* cached(int slot) { return cache_.get() + size_t(slot) * hidden_; }
  int cacheSlot(Color perspective, Square king) const;
  void prepare();
  bool needsRefresh(const Frame& f, Color perspective) const;
  Board boardAt(const Position& pos, int frame) const;
  void refresh(int frame, Color perspective, const Board& board);
  void apply(int frame, const bool perspectives[2], const PerspectiveInputs inputs[2]);
  int chainStart(const Position& pos, Color perspective);

  const Network* net_ = nullptr;
  int hidden_ = 0;  // the net the storage was sized for
  int cacheSlots_ = 0;
  AlignedBuffer storage_;
  // The refresh cache: per perspective and per (king bucket, side of the
  // mirror), the sums last built there and the board they stand for. A
  // refresh adds and removes only the pieces that differ, far fewer than a
  // rebuild's every piece.
  AlignedBuffer cache_;
  Board cacheBoards_[2 * format::MaxKingBuckets * 2];
  int top_ = 0;
  // Pushes past Capacity: the top frame then stands for the deepest
  // position, and is refreshed from the board whenever it is evaluated.
  int overflow_ = 0;
  Frame frames_[Capacity];
};

// The value of the position from scratch with one set of kernels, by the
// net's output path (bucketSum).
int freshEvaluate(const Network& net, const Position& pos, const KernelSet& kernels);
// The same with the portable code alone and the output weights whole: the
// reference the incremental, vector and split paths must equal.
int referenceEvaluate(const Network& net, const Position& pos);

}  // namespace nnue
