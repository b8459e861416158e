/*
 * Serves a node's moves one at a time and delays generating, scoring and sorting until a stage is
 * reached, so a cutoff on an early move saves the later work. A constructor chooses one of four
 * stage sequences and enters it; selectNext then hands out moves and calls advanceStage whenever
 * current meets last. Generated stages reuse the array moves from its front, while losing captures
 * wait at its far end. The position is held by reference, so it must be back in its original state
 * at each selectNext call.
 */
#include "search/picker.h"

#include "movegen/movegen.h"
#include "movegen/validity.h"
#include "search/history.h"

namespace {

// Each sequence starts with the hash stage, which the constructors skip by starting the cursor at
// 0, and ends with StageEnd, which keeps the cursor from running off the array.
const SelectorStage MainStages[] = {StageHashMove, StageWinningCaptures, StageKillers,
                                    StageQuiets, StageLosingCaptures, StageEnd};
const SelectorStage EvasionStages[] = {StageHashMove, StageEvasions, StageEnd};
const SelectorStage QuiescenceCheckStages[] = {StageHashMove, StageQuiescenceCaptures,
                                               StageQuietChecks, StageEnd};
const SelectorStage QuiescenceStages[] = {StageHashMove, StageQuiescenceCaptures, StageEnd};

// A quiet move's score is the sum of three histories; evasion captures are
// placed beyond every such sum.
constexpr int QuietScoreBound = 3 * HistoryMax + 1;
// The capture history shifts a capture by up to about two and a half pawns
// among those of its victim: enough to reorder attackers and neighbouring
// victims, not to put a pawn capture above a queen capture.
constexpr int CaptureHistoryDivisor = 32;

// Stable insertion sort, highest score first.
void sortDescending(ScoredMove* first, ScoredMove* last) {
  for (ScoredMove* p = first + 1; p < last; ++p) {
    ScoredMove tmp = *p;
    ScoredMove* q = p;
    // The strict comparison leaves equal scores in their generated order. An empty range is fine,
    // as the outer loop then never starts.
    for (; q != first && (q - 1)->score < tmp.score; --q) *q = *(q - 1);
    *q = tmp;
  }
}

}  // namespace

MoveSelector::MoveSelector(const Position& pos, const HistoryTable& historyTable, Move ttMove,
                           Move mateKiller, const Move killers[2], const PieceToHistory& cont1,
                           const PieceToHistory& cont2)
    : position(pos), history(historyTable), continuations{&cont1, &cont2} {
  bool inCheck = pos.inCheck();
  // The mate killer was found in another position, so it needs the full legality test here.
  bool mateKillerUsable = mateKiller != NoMove && !inCheck && isLegalMove(pos, mateKiller);
  hashSlots[0].move = ttMove != NoMove ? ttMove : (mateKillerUsable ? mateKiller : NoMove);
  // Slot 1 is filled just when both moves exist and differ; otherwise the mate killer would be
  // served twice.
  hashSlots[1].move =
      (mateKillerUsable && ttMove != NoMove && ttMove != mateKiller) ? mateKiller : NoMove;
  if (inCheck) {
    killerMoves[0].move = killerMoves[1].move = NoMove;
    hashSlots[1].move = NoMove;
    sequence = EvasionStages;
  } else {
    killerMoves[0].move = killers[0];
    killerMoves[1].move = killers[1];
    sequence = MainStages;
  }
  // advanceStage steps onto the next stage: start before the hash stage, or
  // on it when there is nothing to serve there.
  stageCursor = (hashMove() == NoMove && mateMove() == NoMove) ? 0 : -1;
  advanceStage();
}

MoveSelector::MoveSelector(const Position& pos, const HistoryTable& historyTable, Move ttMove,
                           Depth depth)
    : position(pos), history(historyTable), continuations{&NoContinuation, &NoContinuation} {
  hashSlots[0].move = ttMove;
  hashSlots[1].move = NoMove;
  killerMoves[0].move = killerMoves[1].move = NoMove;
  if (pos.inCheck())
    sequence = EvasionStages;
  else if (depth >= DepthQsChecks)
    sequence = QuiescenceCheckStages;
  else {
    sequence = QuiescenceStages;
    // This sequence serves captures and promotions, so a quiet hash move is dropped rather than
    // searched.
    if (ttMove != NoMove && !pos.isCaptureOrPromotion(ttMove)) hashSlots[0].move = NoMove;
  }
  stageCursor = hashMove() == NoMove ? 0 : -1;
  advanceStage();
}

void MoveSelector::advanceStage() {
  stage = sequence[++stageCursor];
  current = moves;
  switch (stage) {
    case StageHashMove:
      current = hashSlots;
      last = hashSlots + 2;
      break;
    case StageWinningCaptures:
    case StageQuiescenceCaptures:
      last = generateCaptures(position, moves);
      // Losing captures will be stacked downwards from the array's end. The quiets, generated
      // later from the front with their sentinel, must stay below losingStart.
      losingStart = moves + MaxMoves;
      scoreCaptures();
      break;
    case StageKillers:
      current = killerMoves;
      last = killerMoves + 2;
      break;
    case StageQuiets: {
      last = generateQuiets(position, moves);
      scoreQuiets();
      last->score = -1;  // sentinel for the partition scans
      // Positive scores to the front, not stable: the front scan stops on
      // the first non-positive entry, the back scan on the last positive.
      int front = 0;
      // Scores 5, 0, -3, 7 become 5, 7, -3, 0 after one swap; then front stops at 2 and back at 1,
      // which ends the loop with two positive entries in front.
      int back = static_cast<int>(last - moves) - 1;
      while (true) {
        while (moves[front].score > 0) ++front;  // stops at the sentinel at the latest
        while (back >= 0 && moves[back].score <= 0) --back;
        if (back < front) break;
        ScoredMove tmp = moves[front];
        moves[front] = moves[back];
        moves[back] = tmp;
      }
      sortDescending(moves, moves + front);
      // The entries from here on stay unsorted until selectNext reaches them, which a cutoff often
      // prevents.
      quietsSplit = moves + front;
      break;
    }
    case StageLosingCaptures:
      current = losingStart;
      last = moves + MaxMoves;
      break;
    case StageEvasions:
      last = generateEvasions(position, moves);
      scoreEvasions();
      break;
    case StageQuietChecks:
      last = generateChecks(position, moves);
      break;
    default:  // StageEnd
      // Keeps current different from last, so selectNext stays in this stage and answers NoMove
      // however often it is called.
      last = moves + 1;
      break;
  }
}

// A break inside the switch rejects the move and tries the next one; the inner loop also passes
// over stages that turn out empty.
Move MoveSelector::selectNext() {
  while (true) {
    while (current == last) advanceStage();
    switch (stage) {
      case StageHashMove: {
        Move m = (current++)->move;
        if (m != NoMove) return m;
        break;
      }
      case StageWinningCaptures: {
        ScoredMove sm = takeBest();
        if (sm.move == hashMove() || sm.move == mateMove() || !position.isLegal(sm.move)) break;
        Value see = position.seeSign(sm.move);
        if (see >= 0) return sm.move;
        // The capture is legal and no duplicate but loses material, so it is kept with its
        // exchange value as score for the losing stage.
        --losingStart;
        losingStart->move = sm.move;
        losingStart->score = see;
        break;
      }
      case StageKillers: {
        ScoredMove* slot = current++;
        Move m = slot->move;
        // Killers come from sibling nodes and may not fit this position. The two are not compared
        // with each other, so the caller must pass different ones; the updates in search.cpp keep
        // them so.
        if (m != NoMove && isLegalMove(position, m) && m != hashMove() && m != mateMove() &&
            !position.isCaptureOrPromotion(m))
          return m;
        // A rejected killer is erased, so the quiet stage skips just the killers that were really
        // served.
        if (m == killerMoves[0].move)
          killerMoves[0].move = NoMove;
        else if (m == killerMoves[1].move)
          killerMoves[1].move = NoMove;
        break;
      }
      case StageQuiets: {
        // Reached once, when the positive scores are used up: current moves past the split right
        // below. With no positive score this happens on the first quiet.
        if (current == quietsSplit) sortDescending(current, last);
        Move m = (current++)->move;
        if (m == hashMove() || m == mateMove() || m == killerMoves[0].move ||
            m == killerMoves[1].move || !position.isLegal(m))
          break;
        return m;
      }
      case StageLosingCaptures:
        // No tests are needed, as these moves passed them in the winning stage; the least costly
        // exchange comes first.
        return takeBest().move;
      case StageEvasions:
      case StageQuiescenceCaptures: {
        Move m = takeBest().move;
        // Comparing with the hash move is enough, because slot 1 is empty in every sequence that
        // has these stages.
        if (m == hashMove() || !position.isLegal(m)) break;
        return m;
      }
      case StageQuietChecks: {
        Move m = (current++)->move;
        if (m == hashMove() || !position.isLegal(m)) break;
        return m;
      }
      default:  // StageEnd
        return NoMove;
    }
  }
}

// One selection pass, paid for per move served. The displaced entry goes into the winner's slot,
// so none is lost: 3, 9, 5 returns 9 and leaves 3, 5. Requires current before last; the earlier of
// equal scores wins.
ScoredMove MoveSelector::takeBest() {
  ScoredMove best = *current;
  for (ScoredMove* p = current + 1; p < last; ++p)
    if (p->score > best.score) {
      ScoredMove tmp = *p;
      *p = best;
      best = tmp;
    }
  ++current;
  return best;
}

int MoveSelector::quietOrderScore(Move m) const {
  return combinedQuietScore(history, *continuations[0], *continuations[1], position.sideToMove(), m,
                            position.pieceOn(moveFrom(m)));
}

void MoveSelector::scoreCaptures() {
  for (ScoredMove* p = moves; p < last; ++p) {
    Move m = p->move;
    Piece victim = position.pieceOn(moveTo(m));
    Piece mover = position.pieceOn(moveFrom(m));
    // The destination is empty for en passant and plain promotions, whose gain is added below.
    // Subtracting the mover's type ranks attackers of the same victim, and a capture history of
    // 320 adds 10.
    p->score = (victim == NoPiece ? 0 : PieceValueMg[typeOf(victim)]) - typeOf(mover) +
               history.captureScore(mover, moveTo(m), capturedTypeOf(position, m)) /
                   CaptureHistoryDivisor;
    if (moveKind(m) == MovePromotion)
      p->score += PieceValueMg[promotionType(m)] - PieceValueMg[Pawn];
    else if (moveKind(m) == MoveEnPassant)
      p->score += PieceValueMg[Pawn];
  }
}

void MoveSelector::scoreQuiets() {
  for (ScoredMove* p = moves; p < last; ++p) p->score = quietOrderScore(p->move);
}

void MoveSelector::scoreEvasions() {
  // A single evasion needs no order, and takeBest reads no score when one move is left.
  if (last - moves < 2) return;
  for (ScoredMove* p = moves; p < last; ++p) {
    Move m = p->move;
    Piece mover = position.pieceOn(moveFrom(m));
    Piece target = position.pieceOn(moveTo(m));
    int targetValue = target == NoPiece ? 0 : ExchangeValue[typeOf(target)];
    Value see = 0;
    // Three bands result: losing moves below every quiet sum, quiets in the middle, other captures
    // on top. The exchange is computed just when the target is worth less than the mover; an
    // evasion with exchange -200 scores -200 - QuietScoreBound.
    if (targetValue < ExchangeValue[typeOf(mover)] && (see = position.see(m)) < 0)
      p->score = see - QuietScoreBound;
    else if (position.isCapture(m))
      p->score = (moveKind(m) == MoveEnPassant ? 0 : PieceValueMg[typeOf(target)]) -
                 typeOf(mover) + QuietScoreBound;
    else
      p->score = quietOrderScore(m);
  }
}
