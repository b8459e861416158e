#include "search/driver.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>

#include "board/check.h"
#include "board/zobrist.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "eval/weights.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "movegen/validity.h"
#include "search/control.h"
#include "search/history.h"
#include "search/move_step.h"
#include "search/node_count.h"
#include "search/picker.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/searcher.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time.h"
#include "search/tt.h"
#include "search/tuning.h"
#include "search/wdl.h"
#include "system/clock.h"

namespace {

bool announceProgress(const SearchState& search) {
  return search.limits.moveTime != 0 || search.limits.infinite;
}

RootMoveInfo* findRootMove(ThreadSlot& th, Move m) {
  for (RootMoveInfo& rm : th.rootMoves)
    if (rm.pv[0] == m) return &rm;
  return nullptr;
}

void buildRootMoveList(ThreadSlot& th, const Position& pos, const SearchMoves& searchMoves) {
  th.rootMoves.clear();
  for (const ScoredMove& legal : LegalMoves(pos)) {
    if (!searchMoves.empty()) {
      bool listed = false;
      for (const Move* s = searchMoves.moves; *s != NoMove; ++s) listed |= *s == legal.move;
      if (!listed) continue;
    }
    RootMoveInfo rm;
    rm.pv[0] = legal.move;
    rm.pv[1] = NoMove;
    th.rootMoves.push_back(rm);
  }
}

// Writes the line's moves into the table as transposition moves, so the next
// iteration searches the principal variation first.
void insertPvInTable(ThreadSlot& th, const RootMoveInfo& rm, Position& pos) {
  TranspositionTable& tt = th.searcher->tt;
  PositionState states[MaxPly + 7];
  int made = 0;
  Depth dprev = DepthNone;
  for (const Move* p = rm.pv; *p != NoMove && made < MaxPly + 6; ++p) {
    TranspositionEntry e;
    bool found = tt.probe(pos.key(), e);
    Depth d;
    if (found && e.move == *p && e.depth + OnePly >= dprev)
      d = e.depth;
    else {
      d = dprev - OnePly;
      if (!found)
        tt.store(pos.key(), ValueNone, BOUND_NONE, d, *p, ValueNone, ValueNone);
      else if (e.move != *p) {
        if (e.depth < d || e.bound != BOUND_UPPER)
          tt.store(pos.key(), ValueNone, BOUND_NONE, d, *p, e.staticEval, e.staticEvalMargin);
        else
          tt.store(pos.key(), e.value, BOUND_UPPER, e.depth, *p, e.staticEval, e.staticEvalMargin);
      }
    }
    countNode(th);
    pos.doMove(*p, states[made++]);
    dprev = d;
  }
  while (made > 0) pos.undoMove(rm.pv[--made]);
}

// A root score that stays large at a deep iteration but has moved away from
// the score of iteration PersistentReference: the persistent score, for the
// node search's probe and check extension. V holds the finished iterations'.
bool isPersistent(int iteration, Value v, const Value* V) {
  return iteration >= PersistentIteration && std::abs(v) >= LargeScore &&
         std::abs(v - V[PersistentReference]) > ScoreDrift;
}

}  // namespace

std::string scoreText(Value v) {
  std::ostringstream out;
  if (std::abs(v) >= ValueMateInMaxPly)
    out << "mate " << ((v > 0 ? ValueInfinite : -ValueMate) - v) / 2;
  else
    out << "cp " << v * 100 / PieceValueMg[Pawn];
  return out.str();
}

std::string speedText(const SearchState& search, uint64_t nodes, std::optional<int> hashfull) {
  int32_t t = elapsedMs(search);
  uint64_t nps = t <= 0 ? 0 : nodes * 1000 / uint64_t(t);
  std::ostringstream out;
  out << " nodes " << nodes << " nps " << nps;
  if (hashfull) out << " hashfull " << *hashfull;
  out << " time " << t;
  return out.str();
}

namespace {

// The line to print for a root move. The collected line stops short where a
// node below took its value from the table or was cut; the table usually
// still holds how it goes on, so the line continues with the stored moves
// while each is legal, up to `depth` moves, and stops at a position drawn
// by the rules, a repetition included: the search looks no further there
// either. Only the table is read: nothing added here is searched or stored.
void wholeLine(const TranspositionTable& tt, const Position& root, const Move* pv, int depth,
               Move* line) {
  constexpr int Longest = MaxPly + 6;
  Position pos;
  pos.copyPosition(root);  // still linked to the game's earlier states
  PositionState states[Longest];
  int n = 0;
  for (; pv[n] != NoMove && n < Longest; ++n) {
    line[n] = pv[n];
    pos.doMove(pv[n], states[n]);
  }
  TranspositionEntry e;
  while (n < depth && n < Longest && !isDraw(pos) && tt.probe(pos.key(), e) && isRealMove(e.move) &&
         isLegalMove(pos, e.move)) {
    line[n] = e.move;
    pos.doMove(e.move, states[n++]);
  }
  line[n] = NoMove;
}

}  // namespace

std::string infoLine(const Searcher& searcher, const RootMoveInfo& rm, int depth, Value alpha,
                     Value beta, int index) {
  const SearchState& search = searcher.search;
  std::ostringstream out;
  out << "info depth " << depth << " seldepth " << selectiveDepth(searcher.pool) << " multipv " << index + 1
      << " score " << scoreText(rm.score);
  if (rm.score >= beta)
    out << " lowerbound";
  else if (rm.score <= alpha)
    out << " upperbound";
  if (search.showWdl && search.rootPosition)
    out << wdlText(rm.score, wdlMaterial(*search.rootPosition));
  out << speedText(search, searchedNodes(searcher.pool), searcher.tt.hashfull()) << " pv ";
  Move line[MaxPly + 7];
  const Move* shown = rm.pv;
  if (search.rootPosition) {
    wholeLine(searcher.tt, *search.rootPosition, rm.pv, depth, line);
    shown = line;
  }
  const bool chess960 = search.rootPosition && search.rootPosition->chess960();
  for (const Move* p = shown; *p != NoMove; ++p) out << moveToUci(*p, chess960) << ' ';
  return out.str();
}

namespace {

// The root of a worker's search. Only the main worker reports progress and
// keeps the signals its clock reads.
Value searchRoot(ThreadSlot& th, Position& pos, PlyState* ss, Value alpha, Value beta,
                 Depth depth) {
  Searcher& searcher = *th.searcher;
  SearchState& search = searcher.search;
  const bool mainWorker = th.id == 0;
  const bool chess960 = pos.chess960();

  // Setup as for any node, without draw, ply-limit or mate-distance tests.
  clearChildRecords(ss);
  Value bestValue = -ValueInfinite;
  Move bestMove = NoMove;
  int moveCount = 0;
  const Value oldAlpha = alpha;
  const bool inCheck = pos.inCheck();
  const int ply = ss->ply;

  if (mainWorker) countNodeTowardsPoll(search);

  // The entry is used only for its cached evaluation; the first root move is
  // the transposition move.
  const Key key = pos.key();
  TranspositionEntry e;
  const bool found = searcher.tt.probe(key, e) && evalMatchesCheck(e, inCheck);
  const Move ttMove = th.rootMoves[0].pv[0];
  evaluateNode(th, pos, ss, key, inCheck, found ? &e : nullptr);

  MoveSelector picker(pos, th.history, ttMove, ss->mateKiller, ss->killers);
  CheckContext ci(pos);
  TriedMoves tried;
  Move childPv[MaxPly + 2];
  MoveLoopFrame frame(th, pos, ss, ci, depth, beta, th.persistentScore);
  frame.childPv = childPv;
  frame.root = true;

  Move x;
  while (beta > -ValueInfinite && bestValue < beta && (x = picker.selectNext()) != NoMove) {
    // Only the root move list is searched; with several lines, in the order
    // of the last iteration.
    if (!findRootMove(th, x)) continue;
    ++moveCount;
    if (search.multiPV > 1) x = th.rootMoves[moveCount - 1].pv[0];
    searcher.tt.prefetch(pos.keyAfter(x));
    if (mainWorker) search.firstRootMove = moveCount == 1;
    const uint64_t nodesBefore = th.nodes.load(std::memory_order_relaxed);

    if (mainWorker && announceProgress(search) && elapsedMs(search) > CurrmoveDelayMs) {
      std::ostringstream out;
      out << "info currmove " << moveToUci(x, chess960) << " currmovenumber " << moveCount << "\n";
      searcher.listener->send(out.str());
    }

    // Every line of the MultiPV set is searched with the full window, and
    // every move at iteration 1.
    const bool isPvMove = moveCount <= search.multiPV || depth <= OnePly;
    if (search.multiPV > 1 && moveCount <= search.multiPV) alpha = -ValueInfinite;
    const MoveOutcome r =
        searchMove<PV>(frame, x, pos.givesCheck(x, ci), isPvMove, moveCount, alpha, bestValue);
    tried.add(x, r.captureOrPromotion);
    const Value v = r.value;

    if (v > bestValue) {
      bestValue = v;
      if (v > alpha) bestMove = x;
    }
    if (isStopRequested(search)) break;

    RootMoveInfo& rm = *findRootMove(th, x);
    rm.nodes += th.nodes.load(std::memory_order_relaxed) - nodesBefore;
    if (!isPvMove && v <= alpha)
      rm.score = -ValueInfinite;
    else {
      rm.score = v;
      copyLine(rm.pv, x, (ss + 1)->pv);
      if (search.multiPV == 1) {
        if (!isPvMove) ++th.bestMoveChanges;
        if (v > alpha) alpha = rootAlphaAfter(v);
      } else
        alpha = th.rootMoves[std::min(moveCount, search.multiPV) - 1].score;
      const Value ps = th.persistentScore;
      if ((ps > 0 && alpha <= ps) || (ps < 0 && alpha >= ps)) th.persistentScore = 0;
    }
  }

  ss->currentMove = bestMove;
  if (moveCount == 0) return inCheck ? matedIn(ply) : ValueDraw;
  if (isStopRequested(search)) return bestValue;

  storeAndLearn(th, pos, ss, key, bestValue, oldAlpha, beta, depth, bestMove, tried);
  return bestValue;
}

// What iterative deepening keeps of its finished iterations.
struct IterationHistory {
  Value value[MaxPly + 2] = {};        // the root value of each
  int bestMoveChanges[MaxPly + 2] = {};
  Move bestMove[MaxPly + 2] = {};
};

// The scores handed down to the node search for iteration i: the persistent
// and the stable score of the root values so far.
void setProbeScores(ThreadSlot& th, int i, const IterationHistory& h) {
  const Value last = h.value[i - 1];
  th.persistentScore = isPersistent(i, last, h.value) ? last : 0;
  th.stableScore = i >= StableIteration && std::abs(last) >= LargeScore &&
                           std::abs(last) < ValueKnownWin &&
                           std::abs(last - h.value[i - StableSpan]) <= ScoreDrift
                       ? std::abs(last)
                       : ValueNone;
}

// The aspiration window of iteration i around the last value, as wide as its
// recent swing; a known win or loss searches the full window. Single-line
// mode only: several lines keep the full window throughout.
void setAspirationWindow(ThreadSlot& th, int i, const IterationHistory& h, Value& alpha,
                         Value& beta, Value& delta) {
  if (th.searcher->search.multiPV != 1 || i < AspirationIteration) return;
  const Value* V = h.value;
  delta = std::abs(V[i - 1] - V[i - 2]) + std::abs(V[i - 2] - V[i - 3]) / 2;
  delta = std::clamp(delta, AspirationMinDelta, AspirationMaxDelta);
  delta = (delta + AspirationStep - 1) / AspirationStep * AspirationStep;
  if (std::abs(V[i - 1]) < ValueKnownWin) {
    alpha = std::max(V[i - 1] - delta, -ValueInfinite);
    beta = std::min(V[i - 1] + delta, ValueInfinite);
    th.drawInWindow = alpha <= 0 && beta >= 0;
  } else {
    alpha = -ValueInfinite;
    beta = ValueInfinite;
    th.drawInWindow = true;
  }
}

// One iteration, searched to `depth`: the root searched until its value
// falls inside the window, which widens by half as much again after each
// fail (a fail low of the main worker also ends the wish to stop at
// "ponderhit"). After every root search the root moves are sorted and the
// lines written into the table. Stops early when the search is stopped or
// the value is a known win or loss.
Value searchIteration(ThreadSlot& th, Position& pos, PlyState* ss, int i, Depth depth,
                      const IterationHistory& h, Value& alpha, Value& beta, Value& delta) {
  Searcher& searcher = *th.searcher;
  SearchState& search = searcher.search;
  const bool mainWorker = th.id == 0;
  Value value;
  do {
    value = searchRoot(th, pos, ss, alpha, beta, depth);
    std::stable_sort(
        th.rootMoves.begin(), th.rootMoves.end(),
        [](const RootMoveInfo& a, const RootMoveInfo& b) { return a.score > b.score; });
    int lines = std::min(search.multiPV, static_cast<int>(th.rootMoves.size()));
    for (int j = 0; j < lines; ++j) insertPvInTable(th, th.rootMoves[j], pos);
    if (isStopRequested(search)) break;
    if (mainWorker && announceProgress(search) && (value >= beta || value <= alpha))
      searcher.listener->send(infoLine(searcher, th.rootMoves[0], i, alpha, beta, 0) + "\n");
    // The stable-score probe's mark, one beyond the last value, is that value.
    if (th.stableScore != ValueNone && std::abs(value - h.value[i - 1]) == 1) value = h.value[i - 1];
    if (th.persistentScore == 0 && isPersistent(i, value, h.value)) th.persistentScore = value;
    if (alpha < value && value < beta) break;
    if (value <= alpha) {
      if (mainWorker) {
        search.aspirationFailLow = true;
        search.stopOnPonderhit.store(false, std::memory_order_relaxed);
      }
      alpha = std::max(alpha - delta, -ValueInfinite);
    } else
      beta = std::min(beta + delta, ValueInfinite);
    delta = widenedAspirationDelta(delta);
  } while (std::abs(value) < ValueKnownWin);
  return value;
}

// The lines of a finished iteration, and its line in the search log.
void reportIteration(ThreadSlot& th, Position& pos, int i, Value value, Value alpha, Value beta) {
  Searcher& searcher = *th.searcher;
  SearchState& search = searcher.search;
  // A move that a stopped first iteration never valued has no score to
  // show: its -infinity would read as "mate 0".
  int lines = std::min(search.requestedMultiPV, static_cast<int>(th.rootMoves.size()));
  while (lines > 0 && th.rootMoves[lines - 1].score == -ValueInfinite) --lines;
  for (int j = 0; j < lines; ++j)
    searcher.listener->send(infoLine(searcher, th.rootMoves[j], i, alpha, beta, j) + "\n");

  if (search.useSearchLog)
    searcher.listener->log(prettyPv(pos, i, value, elapsedMs(search), searchedNodes(searcher.pool),
                                    th.rootMoves[0].pv) +
                           "\n");
}

// How settled the move is after iteration i, for the stop after it.
IterationSignals iterationSignals(const ThreadSlot& th, int i, const IterationHistory& h) {
  IterationSignals s;
  double weight = 1;
  for (int k = i; k >= 1 && weight >= 1.0 / 64; --k, weight /= 2)
    s.bestMoveChanges += weight * h.bestMoveChanges[k];
  for (int k = i - 1; k >= 1 && h.bestMove[k] == h.bestMove[i]; --k) ++s.stableIterations;
  // Against the mean of the two iterations before: one odd iteration is
  // not a fall.
  if (i >= 3) s.scoreDrop = std::max(0, (h.value[i - 1] + h.value[i - 2]) / 2 - h.value[i]);
  uint64_t all = 0;
  for (const RootMoveInfo& rm : th.rootMoves) all += rm.nodes;
  if (all > 0) s.bestMoveNodeShare = double(th.rootMoves[0].nodes) / double(all);
  return s;
}

// Under a clock, after iteration i of the main worker: a mate found and
// found shorter, the only legal move searched deep enough for a move to
// ponder on, or the time passed beyond the optimum scaled by how settled
// the move is stops the search. While pondering the search goes on and
// stops at "ponderhit" instead. True when iterative deepening must end now.
bool decideStop(ThreadSlot& th, int i, Value value, const IterationHistory& h) {
  Searcher& searcher = *th.searcher;
  SearchState& search = searcher.search;
  const Value* V = h.value;
  bool stop = false;
  if (i > MateStopIteration && std::abs(value) >= ValueMateInMaxPly &&
      std::abs(V[i - 1]) >= ValueMateInMaxPly && std::abs(V[i - 1]) < std::abs(value))
    stop = true;
  if (th.rootMoves.size() == 1 && i > OnlyMoveIteration) stop = true;
  search.budget.rescale(iterationSignals(th, i, h));
  if (elapsedMs(search) > search.budget.targetTime()) stop = true;
  if (!stop) return false;
  // Under the lock that "ponderhit" takes: either it sees the wish to stop,
  // or this sees the ponder ended.
  std::lock_guard<std::mutex> held(searcher.signalLock);
  if (!search.pondering.load(std::memory_order_relaxed)) {
    requestStop(search, true);
    return true;
  }
  search.stopOnPonderhit.store(true, std::memory_order_relaxed);
  return false;
}

// A line cut after its first move (a fail high, a table hit at the root's
// child) still leaves the table's move of the position after it, which the
// shown line continues with too: the interface may ponder on that.
Move ponderFromTable(const TranspositionTable& tt, Position& pos, Move best) {
  PositionState st;
  pos.doMove(best, st);
  TranspositionEntry e;
  const Move reply = tt.probe(pos.key(), e) && isRealMove(e.move) && isLegalMove(pos, e.move)
                         ? Move(e.move)
                         : NoMove;
  pos.undoMove(best);
  return reply;
}

// One worker's iterative deepening on its own copy of the root, pos. The
// main worker reports every iteration and decides when to stop; a helper
// searches silently until the search is stopped or reaches its depth limit,
// leaving its root moves and the depth and value of its last finished
// iteration for the main worker to choose from. The line to play (the best,
// or a weakened level's draw) comes back in `chosen`.
void iterativeDeepening(ThreadSlot& th, Position& pos, RootMoveInfo& chosen) {
  Searcher& searcher = *th.searcher;
  SearchState& search = searcher.search;
  const bool mainWorker = th.id == 0;
  PlyState stack[SearchStackSize] = {};
  PlyState* ss = stack + RootStackIndex;
  (ss - 1)->eval = ValueNone;
  (ss - 2)->eval = ValueNone;
  if (th.useNet) th.net.reset(pos);
  Value delta = 0;
  Value alpha = -ValueInfinite, beta = ValueInfinite;
  th.drawInWindow = false;
  th.persistentScore = 0;
  th.stableScore = ValueNone;
  th.bestMoveChanges = 0;
  th.completedDepth = 0;
  th.completedValue = -ValueInfinite;
  buildRootMoveList(th, pos, searcher.job.searchMoves);
  if (th.rootMoves.empty()) return;
  chosen = th.rootMoves[0];

  IterationHistory history;
  int lastDepth = 0;  // of the last iteration that finished
  const int64_t maxDepth = search.limits.maxDepth;
  const int offset = mainWorker ? 0 : helperDepthOffset(th.id);
  for (int i = 1; !isStopRequested(search) && i <= MaxPly && (maxDepth == 0 || i <= maxDepth); ++i) {
    const int depth = static_cast<int>(std::min<int64_t>(maxDepth != 0 ? maxDepth : MaxPly, i + offset));
    setProbeScores(th, i, history);
    th.bestMoveChanges = 0;
    if (mainWorker) {
      beginSelectiveDepth(searcher.pool);
      if (announceProgress(search)) searcher.listener->send("info depth " + std::to_string(i) + "\n");
    }

    setAspirationWindow(th, i, history, alpha, beta, delta);
    const Value value = searchIteration(th, pos, ss, i, OnePly * depth, history, alpha, beta, delta);

    // An interrupted iteration's best move stands too: the root searches
    // the last best move first, and moves it only for a better one.
    chosen = th.rootMoves[0];
    history.value[i] = value;
    history.bestMoveChanges[i] = th.bestMoveChanges;
    history.bestMove[i] = chosen.pv[0];

    lastDepth = i;
    if (mainWorker) reportIteration(th, pos, i, value, alpha, beta);

    if (isStopRequested(search)) break;
    th.completedDepth = depth;
    th.completedValue = value;
    if (mainWorker && search.limits.clockBound() && decideStop(th, i, value, history)) break;
    if (mainWorker && search.limits.softNodes != 0 &&
        searchedNodes(searcher.pool) >= uint64_t(search.limits.softNodes)) {
      requestStop(search, true);
      break;
    }
  }

  if (mainWorker && search.strength.weakened) {
    // The line played is the line shown last.
    const int lines = std::min(search.multiPV, static_cast<int>(th.rootMoves.size()));
    const int skip = std::abs(static_cast<int32_t>(currentTimeMs()) % StrengthClockSteps);
    chosen = th.rootMoves[pickWeakenedLine(th.rootMoves.data(), lines, search.strength,
                                           searcher.skillRandom, skip)];
    if (lastDepth > 0 && chosen.score != -ValueInfinite)
      searcher.listener->send(
          infoLine(searcher, chosen, lastDepth, -ValueInfinite, ValueInfinite, 0) + "\n");
  }
}

// The helper whose line is played instead of the main worker's: one that
// finished a deeper iteration with a value no lower. None when the main
// worker's choice is not only about strength (several lines, a weakened
// level), nor for mates, whose distance the main worker's line shows. A
// main worker stopped before it finished any iteration (a small node count
// spent by many threads while it woke them) has only an unsearched move:
// then the deepest helper's line, whatever its value.
const ThreadSlot* deeperHelper(const Searcher& searcher) {
  const SearchState& search = searcher.search;
  const ThreadSlot& main = searcher.pool.threads[0];
  const bool mainUnsearched = main.completedDepth == 0;
  if (search.multiPV != 1 || search.strength.weakened ||
      (!mainUnsearched && std::abs(main.completedValue) >= ValueKnownWin))
    return nullptr;
  const ThreadSlot* best = nullptr;
  int depth = main.completedDepth;
  Value value = main.completedValue;
  for (int i = 1; i < searcher.pool.size; ++i) {
    const ThreadSlot& t = searcher.pool.threads[i];
    if (t.completedDepth > depth &&
        (mainUnsearched || (t.completedValue >= value && std::abs(t.completedValue) < ValueKnownWin))) {
      best = &t;
      depth = t.completedDepth;
      value = t.completedValue;
    }
  }
  return best;
}

// The search log's header and summary lines.
std::string logHeader(const Position& pos, const GoLimits& limits) {
  std::ostringstream out;
  out << "\nSearching: " << pos.toFen() << "\ninfinite: " << limits.infinite
      << " ponder: " << limits.ponder << " time: " << limits.time
      << " increment: " << limits.increment << " moves to go: " << limits.movesToGo << "\n";
  return out.str();
}

std::string logSummary(const Searcher& searcher, Position& pos, Move bestMove, Move ponderMove) {
  const SearchState& search = searcher.search;
  const uint64_t nodes = searchedNodes(searcher.pool);
  const int64_t elapsed = elapsedMs(search);
  const uint64_t nps = elapsed < 1 ? 0 : nodes * 1000 / uint64_t(elapsed);
  std::ostringstream out;
  out << "Nodes: " << nodes << "\nNodes/second: " << nps
      << "\nBest move: " << moveToSan(pos, bestMove);
  if (bestMove != NoMove) {
    PositionState st;
    pos.doMove(bestMove, st);
    out << "\nPonder move: " << moveToSan(pos, ponderMove) << "\n";
    pos.undoMove(bestMove);
  }
  return out.str();
}

// A ponder, or an infinite search that ended by itself, answers only once
// the interface has sent "ponderhit" or "stop".
void waitForStopCommand(Searcher& searcher, bool endedByItself) {
  SearchState& search = searcher.search;
  const bool infinite = search.limits.infinite && endedByItself;
  std::unique_lock<std::mutex> held(searcher.signalLock);
  searcher.signal.wait(held, [&] {
    return !search.pondering.load(std::memory_order_relaxed) &&
           (!infinite || searcher.stopCommanded);
  });
}

// A weakened level's answer waits until `answerAt` milliseconds into the
// search, or less should "stop" (or "quit") come first.
void holdAnswer(Searcher& searcher, int64_t answerAt) {
  const int64_t wait = answerAt - elapsedMs(searcher.search);
  if (wait <= 0) return;
  std::unique_lock<std::mutex> held(searcher.signalLock);
  searcher.signal.wait_for(held, std::chrono::milliseconds(wait),
                           [&] { return searcher.stopCommanded; });
}

// The main worker's whole search, from the book to "bestmove".
void mainSearch(ThreadSlot& th) {
  Searcher& searcher = *th.searcher;
  SearchState& search = searcher.search;
  const SearchJob& job = searcher.job;
  const SearchOptions& options = job.options;
  SearchListener& listener = *searcher.listener;
  Position pos;
  pos.copyPosition(*job.root);  // still linked to the game's earlier states
  const bool chess960 = pos.chess960();

  search.strength = strengthPlan(options.limitStrength, options.elo, options.skillLevel);
  beginNodeCount(searcher,
                 weakenedNodeLimit(job.limits.maxNodes, job.limits.infinite, search.strength),
                 searcher.pool.size);
  // The opponent's time is counted on only once the game has pondered: the
  // option alone is left on by interfaces that never ponder.
  if (job.limits.ponder) search.ponderedThisGame = true;
  TimeOptions timeOptions = options.time;
  timeOptions.ponder = timeOptions.ponder && search.ponderedThisGame;
  search.budget.startBudget(search.limits, pos.gamePly() > 0 ? pos.gamePly() : 0, timeOptions);

  std::string bookProblem;
  const Move bookMove = probeOpeningBook(searcher.book, pos, options.book, bookProblem);
  if (!bookProblem.empty()) listener.send("info string " + bookProblem + "\n");
  if (bookMove != NoMove) {
    if (job.waitsForStop) waitForStopCommand(searcher, false);
    listener.send("bestmove " + moveToUci(bookMove, chess960) + "\n");
    return;
  }

  search.requestedMultiPV = options.multiPV;
  search.showWdl = options.showWdl;
  search.useSearchLog = options.useSearchLog;
  search.multiPV = search.strength.weakened ? std::max(search.requestedMultiPV, StrengthLines)
                                            : search.requestedMultiPV;
  // A net chosen or "Use NNUE" changed since the last search: the table's
  // cached evaluations, and what the histories learned from them, are
  // another evaluation's.
  const int workers = std::max(searcher.pool.size, 1);
  const int evalSource = options.useNnue ? 1 + searcher.net.generation() : 0;
  if (evalSource != searcher.evalSource) {
    searcher.forgetLearned(workers);
    searcher.evalSource = evalSource;
  }
  searcher.tt.newSearch();
  // A new game (or a cleared table) clears every thread's histories, idle
  // ones' too, lest a later search with more threads wake them with another
  // game's; otherwise a search goes on from what those before it learned.
  if (search.historiesStale) {
    for (ThreadSlot& t : searcher.pool.threads) {
      t.history.reset();
      t.correction.reset();
    }
    search.historiesStale = false;
  }
  const EvalWeights weights = buildEvalWeights(options.eval, pos.sideToMove());
  const nnue::Network* net = options.useNnue ? &searcher.net.network() : nullptr;
  for (int i = 0; i < workers; ++i) {
    ThreadSlot& t = searcher.pool.threads[i];
    t.evalTables.weights = weights;
    t.useNet = net != nullptr;
    if (net) t.net.setNetwork(*net);
    t.completedDepth = 0;
  }
  if (search.useSearchLog) listener.log(logHeader(pos, job.limits));

  struct RootPositionScope {
    RootPositionScope(SearchState& s, const Position& p) : search(s) { search.rootPosition = &p; }
    ~RootPositionScope() { search.rootPosition = nullptr; }
    SearchState& search;
  } rootScope(search, pos);
  // A weakened level searches alone: its node limits were measured on one
  // thread, and helpers would spend them outside the main worker's tree.
  const int helpers = search.strength.weakened ? 0 : searcher.pool.size - 1;
  for (int i = 1; i <= helpers; ++i) startWorker(searcher.pool.threads[i]);
  RootMoveInfo chosen;
  iterativeDeepening(th, pos, chosen);
  const bool endedByItself = !isStopRequested(search);
  requestStop(search, true);
  for (int i = 1; i <= helpers; ++i) waitForWorker(searcher.pool.threads[i]);

  Move bestMove = NoMove, ponderMove = NoMove;
  if (th.rootMoves.empty()) {
    // Mated, or stalemate: a draw for certain, not the model's guess at 0.
    const std::string wdl = !search.showWdl ? ""
                            : pos.inCheck() ? " wdl 0 0 1000"
                                            : " wdl 0 1000 0";
    listener.send("info depth 0 score " + scoreText(pos.inCheck() ? -ValueMate : 0) + wdl + "\n");
  } else {
    if (const ThreadSlot* helper = deeperHelper(searcher)) {
      chosen = helper->rootMoves[0];
      listener.send(infoLine(searcher, chosen, helper->completedDepth, -ValueInfinite,
                             ValueInfinite, 0) +
                    "\n");
    }
    bestMove = chosen.pv[0];
    ponderMove = chosen.pv[0] != NoMove ? chosen.pv[1] : NoMove;
    if (ponderMove == NoMove) ponderMove = ponderFromTable(searcher.tt, pos, bestMove);
  }
  listener.send("info" + speedText(search, searchedNodes(searcher.pool)) + "\n");
  if (search.useSearchLog) listener.log(logSummary(searcher, pos, bestMove, ponderMove));

  // The move is drawn already: holding it back changes nothing played. A
  // single legal move is played at once, as at full strength; so is every
  // move when the caller's input has ended, as after "stop".
  if (th.rootMoves.size() > 1 && !search.stopAtFirstPoll)
    holdAnswer(searcher, weakenedAnswerTime(search.strength, search.limits, search.budget));
  if (job.waitsForStop) waitForStopCommand(searcher, endedByItself);
  std::string text = "bestmove " + moveToUci(bestMove, chess960);
  if (ponderMove != NoMove) text += " ponder " + moveToUci(ponderMove, chess960);
  listener.send(text + "\n");
}

}  // namespace

void startSearch(Searcher& searcher, SearchListener& listener, const Position& root,
                 const GoLimits& limits, const SearchMoves& searchMoves,
                 const SearchOptions& options, bool waitsForStop, bool stopAtFirstPoll) {
  assert(root.isConsistent());
  assert(!searcher.searching());
  searcher.listener = &listener;
  SearchJob& job = searcher.job;
  job.root = &root;
  job.limits = limits;
  job.searchMoves = searchMoves;
  job.options = options;
  job.waitsForStop = waitsForStop;
  GoLimits planned = limits;
  takeMoveOverhead(planned, options.time.moveOverhead);
  {
    // Here, before the command loop reads on: a "stop" that follows at once
    // must find this search's flags.
    std::lock_guard<std::mutex> held(searcher.signalLock);
    beginSearchControl(searcher.search, planned);
    searcher.search.stopAtFirstPoll = stopAtFirstPoll;
    searcher.stopCommanded = false;
    searcher.running.store(true, std::memory_order_release);
  }
  // Without a single worker (the system refused every thread) the caller
  // searches itself, on its own stack.
  if (searcher.pool.size == 0) {
    workerSearch(searcher.pool.threads[0]);
    endSearch(searcher);
  } else
    startWorker(searcher.pool.threads[0]);
}

void workerSearch(ThreadSlot& th) {
  Searcher& searcher = *th.searcher;
  if (th.id != 0) {
    Position pos;
    pos.copyPosition(*searcher.job.root);
    RootMoveInfo unused;
    iterativeDeepening(th, pos, unused);
    return;
  }
  mainSearch(th);
}

void endSearch(Searcher& searcher) {
  {
    std::lock_guard<std::mutex> held(searcher.signalLock);
    searcher.running.store(false, std::memory_order_release);
  }
  searcher.signal.notify_all();
}
