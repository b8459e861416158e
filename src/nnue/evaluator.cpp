#include "nnue/evaluator.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/bitboard.h"
#include "nnue/accumulator.h"
#include "nnue/output.h"

namespace nnue {

namespace {

// The rows an update must touch for one piece: 2 when it moves between squares, 1 when it is
// captured, promotes or appears by promotion.
int rowsOf(const DirtyPiece& d) { return (d.from != NoSquare) + (d.to != NoSquare); }

// The rows of every piece on the board, from one perspective.
int boardRows(const Network& net, const Position& pos, Color perspective, const int16_t** rows) {
  const Square king = pos.kingSquare(perspective);
  int count = 0;
  for (Bitboard b = pos.pieces(); b; b &= b - 1) {
    const Square s = lsb(b);
    rows[count++] =
        net.featureWeights(featureIndex(net.shape(), perspective, king, pos.pieceOn(s), s));
  }
  return count;
}


}  // namespace

void Evaluator::prepare() {
  const int slots = 2 * net_->shape().kingBuckets * 2;
  if (hidden_ != net_->hidden()) {
    hidden_ = net_->hidden();
    storage_ = allocateAligned(size_t(Capacity) * 2 * hidden_);
    cacheSlots_ = 0;
  }
  if (cacheSlots_ != slots) {
    cacheSlots_ = slots;
    cache_ = allocateAligned(size_t(slots) * hidden_);
  }
  // The cache may hold another net's sums: every entry starts again empty.
  for (int slot = 0; slot < slots; ++slot) {
    std::memcpy(cached(slot), net_->featureBias(), size_t(hidden_) * sizeof(int16_t));
    cacheBoards_[slot] = Board{};
  }
  top_ = 0;
  overflow_ = 0;
}

void Evaluator::reset(const Position& pos) {
  prepare();
  frames_[0] = Frame{{nullptr, nullptr}, 0, -1, {}};
  const Board board = boardAt(pos, 0);
  for (Color p : {White, Black}) refresh(0, p, board);
}

// Records what the move changes, read from the position before it; castling
// is "king takes own rook" and either piece may stay where it is, or land
// where the other stood (Chess960).
void Evaluator::push(const Position& before, Move m) {
  if (!isRealMove(m)) return pushNull();
  if (top_ == Capacity - 1) {
    ++overflow_;
    frames_[top_] = Frame{{nullptr, nullptr}, -1, -1, {}};
    return;
  }
  Frame& f = frames_[++top_];
  f.values[White] = f.values[Black] = nullptr;
  f.dirtyCount = 0;
  f.kingDirty = -1;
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
      if (kingTo != from) {
        f.kingDirty = f.dirtyCount;
        record(moved, from, kingTo);
      }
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
      if (typeOf(moved) == King) f.kingDirty = f.dirtyCount;
      record(moved, from, to);
      if (!before.isEmpty(to)) record(before.pieceOn(to), to, NoSquare);
      break;
  }
}

void Evaluator::pushNull() {
  if (top_ == Capacity - 1) {
    ++overflow_;
    frames_[top_] = Frame{{nullptr, nullptr}, -1, -1, {}};
    return;
  }
  frames_[++top_] = Frame{{nullptr, nullptr}, 0, -1, {}};
}

void Evaluator::pop() {
  if (overflow_ > 0) {
    --overflow_;
    frames_[top_] = Frame{{nullptr, nullptr}, -1, -1, {}};
    return;
  }
  --top_;
}

int Evaluator::cacheSlot(Color p, Square king) const {
  const format::Shape& shape = net_->shape();
  return (p * shape.kingBuckets + format::kingBucket(shape, p, king)) * 2 +
         format::mirrored(shape, p, king);
}

// Whether the frame's move took the perspective's own king to another
// bucket or across the mirror.
bool Evaluator::needsRefresh(const Frame& f, Color p) const {
  if (f.kingDirty < 0) return false;
  const DirtyPiece& king = f.dirty[f.kingDirty];
  return colorOf(king.piece) == p && format::needsRefresh(net_->shape(), p, king.from, king.to);
}

// The board of a frame at or below the top, from the top's position with
// the moves between taken back; every frame between has its changes known.
Evaluator::Board Evaluator::boardAt(const Position& pos, int frame) const {
  Board board;
  for (Color c : {White, Black})
    for (PieceType t = Pawn; t <= King; ++t) board.pieces[c][t - Pawn] = pos.pieces(c, t);
  for (int k = top_; k > frame; --k)
    for (int i = 0; i < frames_[k].dirtyCount; ++i) {
      const DirtyPiece& d = frames_[k].dirty[i];
      Bitboard& b = board.pieces[colorOf(d.piece)][typeOf(d.piece) - Pawn];
      if (d.to != NoSquare) b &= ~(Bitboard{1} << d.to);
      if (d.from != NoSquare) b |= Bitboard{1} << d.from;
    }
  return board;
}

// The frame's sums for the perspective from the cache entry of its king's
// bucket and side, by the pieces that differ from the entry's board.
void Evaluator::refresh(int frame, Color p, const Board& board) {
  const format::Shape& shape = net_->shape();
  const Square king = lsb(board.pieces[p][King - Pawn]);
  const int slot = cacheSlot(p, king);
  const PerspectiveInputs inputs(shape, p, king);
  Board& was = cacheBoards_[slot];
  const int16_t* added[32];
  const int16_t* removed[32];
  int addedCount = 0, removedCount = 0;
  for (Color c : {White, Black})
    for (int t = 0; t < 6; ++t) {
      const Bitboard now = board.pieces[c][t], before = was.pieces[c][t];
      for (Bitboard b = now & ~before; b; b &= b - 1)
        added[addedCount++] = net_->featureWeights(inputs.index(c, t, lsb(b)));
      for (Bitboard b = before & ~now; b; b &= b - 1)
        removed[removedCount++] = net_->featureWeights(inputs.index(c, t, lsb(b)));
    }
  int16_t* out = storage(frame) + p * hidden_;
  refreshAccumulator(cached(slot), out, added, addedCount, removed, removedCount, hidden_);
  was = board;
  frames_[frame].values[p] = out;
}

// Frame k from frame k - 1 for the perspectives that are up to date at
// k - 1 and not at k; the inputs are those of the perspectives' kings at
// the top, in the same bucket and on the same side as at frame k.
void Evaluator::apply(int k, const bool perspectives[2], const PerspectiveInputs inputs[2]) {
  Frame& f = frames_[k];
  const Frame& parent = frames_[k - 1];
  for (Color p : {White, Black}) {
    if (!perspectives[p]) continue;
    if (f.dirtyCount == 0) {
      f.values[p] = parent.values[p];
      continue;
    }
    const int16_t* added[MaxRowsAdded];
    const int16_t* removed[MaxRowsRemoved];
    int addedCount = 0, removedCount = 0;
    for (int i = 0; i < f.dirtyCount; ++i) {
      const DirtyPiece& d = f.dirty[i];
      if (d.from != NoSquare)
        removed[removedCount++] = net_->featureWeights(inputs[p].index(d.piece, d.from));
      if (d.to != NoSquare)
        added[addedCount++] = net_->featureWeights(inputs[p].index(d.piece, d.to));
    }
    int16_t* out = storage(k) + p * hidden_;
    updateAccumulator(out, parent.values[p], added, addedCount, removed, removedCount, hidden_);
    f.values[p] = out;
  }
}

// The frame from which the perspective's sums are brought up to the top:
// the nearest up to date, or one refreshed from the cache. Updating costs a
// pass over the sums a frame plus a row a changed feature; refreshing at the
// top, about as much as a rebuild at worst. Updating brings the frames
// between up to date, which the siblings of the node will start from; so
// does a refresh at the frame of the king's move, from which the frames
// above are then updated.
int Evaluator::chainStart(const Position& pos, Color p) {
  const int limit = popCount(pos.pieces());
  int cost = 0;
  for (int k = top_;; --k) {
    const Frame& f = frames_[k];
    if (f.values[p]) return k;
    if (k == 0 || f.dirtyCount < 0) break;
    if (needsRefresh(f, p)) {
      refresh(k, p, boardAt(pos, k));
      return k;
    }
    for (int i = 0; i < f.dirtyCount; ++i) cost += rowsOf(f.dirty[i]);
    if (++cost > limit) break;
  }
  refresh(top_, p, boardAt(pos, top_));
  return top_;
}

void Evaluator::update(const Position& pos) {
  Frame& f = frames_[top_];
  if (f.values[White] && f.values[Black]) return;
  const PerspectiveInputs inputs[2] = {{net_->shape(), White, pos.kingSquare(White)},
                                       {net_->shape(), Black, pos.kingSquare(Black)}};
  // Most often the parent is up to date and the move needs no refresh: no
  // walk down the stack.
  if (top_ > 0 && f.dirtyCount >= 0 && !f.values[White] && !f.values[Black]) {
    const Frame& parent = frames_[top_ - 1];
    if (parent.values[White] && parent.values[Black] && !needsRefresh(f, White) &&
        !needsRefresh(f, Black)) {
      const bool both[2] = {true, true};
      return apply(top_, both, inputs);
    }
  }
  const int start[2] = {f.values[White] ? top_ : chainStart(pos, White),
                        f.values[Black] ? top_ : chainStart(pos, Black)};
  for (int k = std::min(start[White], start[Black]) + 1; k <= top_; ++k) {
    const bool perspectives[2] = {k > start[White], k > start[Black]};
    apply(k, perspectives, inputs);
  }
}

int Evaluator::evaluate(const Position& pos) {
  update(pos);
  const Frame& f = frames_[top_];
  const Color us = pos.sideToMove();
  const int bucket = net_->outputBucket(popCount(pos.pieces()));
  return outputValue(*net_, bucket,
                     bucketSum(*net_, bucket, f.values[us], f.values[us ^ 1], outputSum));
}

namespace {

// With `wholeWeights`, the output sum takes the unsplit weights whatever
// the net's output path: the reference the paths are checked against.
int evaluateFromScratch(const Network& net, const Position& pos, const KernelSet& kernels,
                        bool wholeWeights) {
  const int hidden = net.hidden();
  std::vector<int16_t> acc[2] = {std::vector<int16_t>(hidden), std::vector<int16_t>(hidden)};
  const int16_t* rows[64];
  for (Color p : {White, Black}) {
    const int count = boardRows(net, pos, p, rows);
    kernels.build(acc[p].data(), net.featureBias(), rows, count, hidden);
  }
  const Color us = pos.sideToMove();
  const int bucket = format::outputBucket(net.shape(), popCount(pos.pieces()));
  const int16_t *mine = acc[us].data(), *theirs = acc[us ^ 1].data();
  return outputValue(net, bucket,
                     wholeWeights
                         ? portable::outputSum(mine, theirs, net.outputWeights(bucket), hidden)
                         : bucketSum(net, bucket, mine, theirs, kernels.outputSum));
}

}  // namespace

int freshEvaluate(const Network& net, const Position& pos, const KernelSet& kernels) {
  return evaluateFromScratch(net, pos, kernels, false);
}

int referenceEvaluate(const Network& net, const Position& pos) {
  return evaluateFromScratch(net, pos, kernelSets()[0], true);
}

}  // namespace nnue
