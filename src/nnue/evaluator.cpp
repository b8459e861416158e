#include "nnue/evaluator.h"

#include <algorithm>
#include <vector>

#include "board/bitboard.h"
#include "nnue/accumulator.h"
#include "nnue/output.h"

namespace nnue {

namespace {

// The rows of every piece on the board, from one perspective.
int boardRows(const Network& net, const Position& pos, Color perspective,
              const int16_t** rows) {
  int count = 0;
  for (Bitboard b = pos.pieces(); b; b &= b - 1) {
    const Square s = lsb(b);
    rows[count++] = net.featureWeights(featureIndex(perspective, pos.pieceOn(s), s));
  }
  return count;
}

int rowsOf(const DirtyPiece& d) { return (d.from != NoSquare) + (d.to != NoSquare); }

}  // namespace

void Evaluator::prepare() {
  if (hidden_ != net_->hidden()) {
    hidden_ = net_->hidden();
    storage_ = allocateAligned(size_t(Capacity) * 2 * hidden_);
  }
  top_ = 0;
  overflow_ = 0;
}

void Evaluator::reset(const Position& pos) {
  prepare();
  build(0, pos);
}

void Evaluator::build(int frame, const Position& pos) {
  const int16_t* rows[64];
  int16_t* out = storage(frame);
  for (Color p : {White, Black}) {
    const int count = boardRows(*net_, pos, p, rows);
    buildAccumulator(out + p * hidden_, net_->featureBias(), rows, count, hidden_);
  }
  frames_[frame].values = out;
  frames_[frame].dirtyCount = 0;
}

// Records what the move changes, read from the position before it; castling
// is "king takes own rook" and either piece may stay where it is, or land
// where the other stood (Chess960).
void Evaluator::push(const Position& before, Move m) {
  if (!isRealMove(m)) return pushNull();
  if (top_ == Capacity - 1) {
    ++overflow_;
    frames_[top_] = Frame{nullptr, -1, {}};
    return;
  }
  Frame& f = frames_[++top_];
  f.values = nullptr;
  f.dirtyCount = 0;
  const auto record = [&f](Piece p, Square from, Square to) {
    f.dirty[f.dirtyCount++] = DirtyPiece{p, from, to};
  };
  const Color us = before.sideToMove();
  const Square from = moveFrom(m), to = moveTo(m);
  const Piece moved = before.pieceOn(from);
  switch (moveKind(m)) {
    case MoveCastling: {
      const bool kingSide = to > from;
      const Rank back = rankOf(from);
      const Square kingTo = makeSquare(kingSide ? FileG : FileC, back);
      const Square rookTo = makeSquare(kingSide ? FileF : FileD, back);
      if (kingTo != from) record(moved, from, kingTo);
      if (rookTo != to) record(before.pieceOn(to), to, rookTo);
      break;
    }
    case MoveEnPassant:
      record(moved, from, to);
      record(makePiece(us ^ 1, Pawn), to - pawnPush(us), NoSquare);
      break;
    case MovePromotion:
      record(moved, from, NoSquare);
      record(makePiece(us, promotionType(m)), NoSquare, to);
      if (!before.isEmpty(to)) record(before.pieceOn(to), to, NoSquare);
      break;
    default:
      record(moved, from, to);
      if (!before.isEmpty(to)) record(before.pieceOn(to), to, NoSquare);
      break;
  }
}

void Evaluator::pushNull() {
  if (top_ == Capacity - 1) {
    ++overflow_;
    frames_[top_] = Frame{nullptr, -1, {}};
    return;
  }
  frames_[++top_] = Frame{nullptr, 0, {}};
}

void Evaluator::pop() {
  if (overflow_ > 0) {
    --overflow_;
    frames_[top_] = Frame{nullptr, -1, {}};
    return;
  }
  --top_;
}

// Frame k from frame k - 1, which is up to date.
void Evaluator::apply(int k) {
  Frame& f = frames_[k];
  const int16_t* parent = frames_[k - 1].values;
  if (f.dirtyCount == 0) {
    f.values = parent;
    return;
  }
  int16_t* out = storage(k);
  for (Color p : {White, Black}) {
    const int16_t* added[MaxRowsAdded];
    const int16_t* removed[MaxRowsRemoved];
    int addedCount = 0, removedCount = 0;
    for (int i = 0; i < f.dirtyCount; ++i) {
      const DirtyPiece& d = f.dirty[i];
      if (d.from != NoSquare)
        removed[removedCount++] = net_->featureWeights(featureIndex(p, d.piece, d.from));
      if (d.to != NoSquare)
        added[addedCount++] = net_->featureWeights(featureIndex(p, d.piece, d.to));
    }
    updateAccumulator(out + p * hidden_, parent + p * hidden_, added, addedCount, removed,
                      removedCount, hidden_);
  }
  f.values = out;
}

// Updating costs a pass over the sums a frame plus a row a changed feature;
// rebuilding, a row a piece. Updating also brings the frames between up to
// date, which the siblings of the node will start from.
void Evaluator::update(const Position& pos) {
  if (frames_[top_].values) return;
  const int rebuildCost = popCount(pos.pieces());
  int cost = 0, k = top_;
  while (k > 0 && !frames_[k].values) {
    if (frames_[k].dirtyCount < 0) return build(top_, pos);
    for (int i = 0; i < frames_[k].dirtyCount; ++i) cost += rowsOf(frames_[k].dirty[i]);
    if (++cost > rebuildCost) return build(top_, pos);
    --k;
  }
  if (!frames_[k].values) return build(top_, pos);
  for (++k; k <= top_; ++k) apply(k);
}

int Evaluator::evaluate(const Position& pos) {
  update(pos);
  const int16_t* values = frames_[top_].values;
  const Color us = pos.sideToMove();
  const int16_t* own = values + us * hidden_;
  const int16_t* other = values + (us ^ 1) * hidden_;
  const int64_t sum = net_->smallOutputWeights()
                          ? outputSum(own, other, net_->outputWeights(), hidden_)
                          : portable::outputSum(own, other, net_->outputWeights(), hidden_);
  return outputValue(*net_, sum);
}

int referenceEvaluate(const Network& net, const Position& pos) {
  const int hidden = net.hidden();
  std::vector<int16_t> acc[2] = {std::vector<int16_t>(hidden), std::vector<int16_t>(hidden)};
  const int16_t* rows[64];
  for (Color p : {White, Black}) {
    const int count = boardRows(net, pos, p, rows);
    portable::buildAccumulator(acc[p].data(), net.featureBias(), rows, count, hidden);
  }
  const Color us = pos.sideToMove();
  return outputValue(net, portable::outputSum(acc[us].data(), acc[us ^ 1].data(),
                                              net.outputWeights(), hidden));
}

}  // namespace nnue
