#include "search/driver.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "board/check.h"
#include "board/zobrist.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "eval/weights.h"
#include "movegen/history.h"
#include "movegen/movegen.h"
#include "movegen/notation.h"
#include "movegen/picker.h"
#include "movegen/validity.h"
#include "search/control.h"
#include "search/move_step.h"
#include "search/node_count.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/threads.h"
#include "search/time.h"
#include "search/tt.h"
#include "search/wdl.h"
#include "search/tuning.h"
#include "search/searcher.h"
#include "system/clock.h"

namespace {

bool clockControlled(const SearchState& search) {
  const GoLimits& l = search.limits;
  return !l.infinite && !l.maxNodes && !l.moveTime && !l.maxDepth;
}

bool announceProgress(const SearchState& search) {
  return search.limits.moveTime != 0 || search.limits.infinite;
}

RootMoveInfo* findRootMove(SearchState& search, Move m) {
  for (RootMoveInfo& rm : search.rootMoves)
    if (rm.pv[0] == m) return &rm;
  return nullptr;
}

void buildRootMoveList(SearchState& search, const Position& pos, const SearchMoves& searchMoves) {
  search.rootMoves.clear();
  for (const ScoredMove& legal : LegalMoves(pos)) {
    if (!searchMoves.empty()) {
      bool listed = false;
      for (const Move* s = searchMoves.moves; *s != NoMove; ++s) listed |= *s == legal.move;
      if (!listed) continue;
    }
    RootMoveInfo rm;
    rm.pv[0] = legal.move;
    rm.pv[1] = NoMove;
    search.rootMoves.push_back(rm);
  }
}

// Writes the line's moves into the table as transposition moves, so the next
// iteration searches the principal variation first.
void insertPvInTable(Searcher& searcher, const RootMoveInfo& rm, Position& pos) {
  PositionState states[MaxPly + 7];
  int made = 0;
  Depth dprev = DepthNone;
  for (const Move* p = rm.pv; *p != NoMove && made < MaxPly + 6; ++p) {
    TranspositionEntry e;
    bool found = searcher.tt.probe(pos.key(), e);
    Depth d;
    if (found && e.move == *p && e.depth + OnePly >= dprev)
      d = e.depth;
    else {
      d = dprev - OnePly;
      if (!found)
        searcher.tt.store(pos.key(), ValueNone, BOUND_NONE, d, *p, ValueNone, ValueNone);
      else if (e.move != *p) {
        if (e.depth < d || e.bound != BOUND_UPPER)
          searcher.tt.store(pos.key(), ValueNone, BOUND_NONE, d, *p, e.staticEval, e.staticEvalMargin);
        else
          searcher.tt.store(pos.key(), e.value, BOUND_UPPER, e.depth, *p, e.staticEval, e.staticEvalMargin);
      }
    }
    countNode(searcher.pool.threads[0]);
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

Value searchRoot(Searcher& searcher, Position& pos, PlyState* ss, Value alpha, Value beta,
                 Depth depth) {
  SearchState& search = searcher.search;
  ThreadSlot& th = searcher.pool.threads[0];  // the root is the main thread's
  const bool chess960 = pos.chess960();

  // Setup as for any node, without draw, ply-limit or mate-distance tests.
  clearChildRecords(ss);
  Value bestValue = -ValueInfinite;
  Move bestMove = NoMove;
  int moveCount = 0;
  const Value oldAlpha = alpha;
  const bool inCheck = pos.inCheck();
  const int ply = ss->ply;

  countNodeTowardsPoll(searcher, search);

  // The entry is used only for its cached evaluation; the first root move is
  // the transposition move.
  const Key key = pos.key();
  TranspositionEntry e;
  const bool found = searcher.tt.probe(key, e) && evalMatchesCheck(e, inCheck);
  const Move ttMove = search.rootMoves[0].pv[0];
  evaluateNode(th, pos, ss, key, inCheck, found ? &e : nullptr);

  MoveSelector picker(pos, th.history, ttMove, ss->mateKiller, ss->killers);
  CheckContext ci(pos);
  TriedMoves tried;
  Move childPv[MaxPly + 2];
  MoveLoopFrame frame(th, pos, ss, ci, depth, beta,
                      search.persistentScore.load(std::memory_order_relaxed));
  frame.childPv = childPv;
  frame.root = true;

  Move x;
  while (beta > -ValueInfinite && bestValue < beta && (x = picker.selectNext()) != NoMove) {
    if (cutoffAtSplitPoint(th)) break;
    // Only the root move list is searched; with several lines, in the order
    // of the last iteration.
    if (!findRootMove(search, x)) continue;
    ++moveCount;
    if (search.multiPV > 1) x = search.rootMoves[moveCount - 1].pv[0];
    searcher.tt.prefetch(pos.keyAfter(x));
    search.firstRootMove = moveCount == 1;
    const uint64_t nodesBefore = searchedNodes(searcher.pool);

    if (announceProgress(search) && elapsedMs(search) > CurrmoveDelayMs) {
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

    RootMoveInfo& rm = *findRootMove(search, x);
    rm.nodes += searchedNodes(searcher.pool) - nodesBefore;
    if (!isPvMove && v <= alpha)
      rm.score = -ValueInfinite;
    else {
      rm.score = v;
      copyLine(rm.pv, x, (ss + 1)->pv);
      if (search.multiPV == 1) {
        if (!isPvMove) ++search.bestMoveChanges;
        if (v > alpha) alpha = rootAlphaAfter(v);
      } else
        alpha = search.rootMoves[std::min(moveCount, search.multiPV) - 1].score;
      Value ps = search.persistentScore.load(std::memory_order_relaxed);
      if ((ps > 0 && alpha <= ps) || (ps < 0 && alpha >= ps))
        search.persistentScore.store(0, std::memory_order_relaxed);
    }
  }

  ss->currentMove = bestMove;
  if (moveCount == 0) return inCheck ? matedIn(ply) : ValueDraw;
  if (isStopRequested(search) || cutoffAtSplitPoint(th)) return bestValue;

  storeAndLearn(th, pos, ss, key, bestValue, oldAlpha, beta, depth, bestMove, tried);
  return bestValue;
}

namespace {

// What iterative deepening keeps of its finished iterations.
struct IterationHistory {
  Value value[MaxPly + 2] = {};        // the root value of each
  int bestMoveChanges[MaxPly + 2] = {};
  Move bestMove[MaxPly + 2] = {};
};

// The scores handed down to the node search for iteration i: the persistent
// and the stable score of the root values so far.
void setProbeScores(SearchState& search, int i, const IterationHistory& h) {
  const Value last = h.value[i - 1];
  search.persistentScore.store(isPersistent(i, last, h.value) ? last : 0,
                               std::memory_order_relaxed);
  search.stableScore.store(i >= StableIteration && std::abs(last) >= LargeScore &&
                                   std::abs(last) < ValueKnownWin &&
                                   std::abs(last - h.value[i - StableSpan]) <= ScoreDrift
                               ? std::abs(last)
                               : ValueNone,
                           std::memory_order_relaxed);
}

// The aspiration window of iteration i around the last value, as wide as its
// recent swing; a known win or loss searches the full window. Single-line
// mode only: several lines keep the full window throughout.
void setAspirationWindow(SearchState& search, int i, const IterationHistory& h, Value& alpha,
                         Value& beta, Value& delta) {
  if (search.multiPV != 1 || i < AspirationIteration) return;
  const Value* V = h.value;
  delta = std::abs(V[i - 1] - V[i - 2]) + std::abs(V[i - 2] - V[i - 3]) / 2;
  delta = std::clamp(delta, AspirationMinDelta, AspirationMaxDelta);
  delta = (delta + AspirationStep - 1) / AspirationStep * AspirationStep;
  if (std::abs(V[i - 1]) < ValueKnownWin) {
    alpha = std::max(V[i - 1] - delta, -ValueInfinite);
    beta = std::min(V[i - 1] + delta, ValueInfinite);
    search.drawInWindow.store(alpha <= 0 && beta >= 0, std::memory_order_relaxed);
  } else {
    alpha = -ValueInfinite;
    beta = ValueInfinite;
    search.drawInWindow.store(true, std::memory_order_relaxed);
  }
}

// One iteration: the root searched until its value falls inside the window,
// which widens by half as much again after each fail (a fail low also ends
// the wish to stop at "ponderhit"). After every root search the root moves
// are sorted and the lines written into the table. Stops early when the
// search is stopped or the value is a known win or loss.
Value searchIteration(Searcher& searcher, Position& pos, PlyState* ss, int i,
                      const IterationHistory& h, Value& alpha, Value& beta, Value& delta) {
  SearchState& search = searcher.search;
  Value value;
  do {
    value = searchRoot(searcher, pos, ss, alpha, beta, OnePly * i);
    std::stable_sort(
        search.rootMoves.begin(), search.rootMoves.end(),
        [](const RootMoveInfo& a, const RootMoveInfo& b) { return a.score > b.score; });
    int lines = std::min(search.multiPV, static_cast<int>(search.rootMoves.size()));
    for (int j = 0; j < lines; ++j) insertPvInTable(searcher, search.rootMoves[j], pos);
    if (isStopRequested(search)) break;
    if (announceProgress(search) && (value >= beta || value <= alpha))
      searcher.listener->send(infoLine(searcher, search.rootMoves[0], i, alpha, beta, 0) + "\n");
    // The stable-score probe's mark, one beyond the last value, is that value.
    Value stable = search.stableScore.load(std::memory_order_relaxed);
    if (stable != ValueNone && std::abs(value - h.value[i - 1]) == 1) value = h.value[i - 1];
    if (search.persistentScore.load(std::memory_order_relaxed) == 0 &&
        isPersistent(i, value, h.value))
      search.persistentScore.store(value, std::memory_order_relaxed);
    if (alpha < value && value < beta) break;
    if (value <= alpha) {
      search.aspirationFailLow = true;
      search.stopOnPonderhit = false;
      alpha = std::max(alpha - delta, -ValueInfinite);
    } else
      beta = std::min(beta + delta, ValueInfinite);
    delta = widenedAspirationDelta(delta);
  } while (std::abs(value) < ValueKnownWin);
  return value;
}

// The lines of a finished iteration, and its line in the search log.
void reportIteration(Searcher& searcher, Position& pos, int i, Value value, Value alpha,
                     Value beta) {
  SearchState& search = searcher.search;
  // A move that a stopped first iteration never valued has no score to
  // show: its -infinity would read as "mate 0".
  int lines = std::min(search.requestedMultiPV, static_cast<int>(search.rootMoves.size()));
  while (lines > 0 && search.rootMoves[lines - 1].score == -ValueInfinite) --lines;
  for (int j = 0; j < lines; ++j)
    searcher.listener->send(infoLine(searcher, search.rootMoves[j], i, alpha, beta, j) + "\n");

  if (search.searchLog.is_open())
    search.searchLog << prettyPv(pos, i, value, elapsedMs(search),
                                 searchedNodes(searcher.pool), search.rootMoves[0].pv)
                     << std::endl;
}

// How settled the move is after iteration i, for the stop after it.
IterationSignals iterationSignals(const SearchState& search, int i, const IterationHistory& h) {
  IterationSignals s;
  double weight = 1;
  for (int k = i; k >= 1 && weight >= 1.0 / 64; --k, weight /= 2)
    s.bestMoveChanges += weight * h.bestMoveChanges[k];
  for (int k = i - 1; k >= 1 && h.bestMove[k] == h.bestMove[i]; --k) ++s.stableIterations;
  // Against the mean of the two iterations before: one odd iteration is
  // not a fall.
  if (i >= 3) s.scoreDrop = std::max(0, (h.value[i - 1] + h.value[i - 2]) / 2 - h.value[i]);
  uint64_t all = 0;
  for (const RootMoveInfo& rm : search.rootMoves) all += rm.nodes;
  if (all > 0) s.bestMoveNodeShare = double(search.rootMoves[0].nodes) / double(all);
  return s;
}

// Under a clock, after iteration i: a mate found and found shorter, the
// only legal move searched deep enough for a move to ponder on, or the time
// passed beyond the optimum scaled by how settled the move is stops the
// search. While pondering the search goes on and stops at "ponderhit"
// instead. True when iterative deepening must end now.
bool decideStop(Searcher& searcher, int i, Value value, const IterationHistory& h) {
  SearchState& search = searcher.search;
  const Value* V = h.value;
  if (i > MateStopIteration && std::abs(value) >= ValueMateInMaxPly &&
      std::abs(V[i - 1]) >= ValueMateInMaxPly && std::abs(V[i - 1]) < std::abs(value))
    requestStop(search, true);
  if (search.rootMoves.size() == 1 && i > OnlyMoveIteration) requestStop(search, true);
  search.budget.rescale(iterationSignals(search, i, h));
  if (elapsedMs(search) > search.budget.targetTime()) requestStop(search, true);
  if (!isStopRequested(search)) return false;
  if (!search.limits.ponder) return true;
  requestStop(search, false);
  search.stopOnPonderhit = true;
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

}  // namespace

Move iterativeDeepening(Searcher& searcher, Position& pos, const SearchMoves& searchMoves,
                        Move& ponder) {
  SearchState& search = searcher.search;
  PlyState stack[SearchStackSize] = {};
  PlyState* ss = stack + RootStackIndex;
  (ss - 1)->eval = ValueNone;
  (ss - 2)->eval = ValueNone;
  struct RootPositionScope {
    RootPositionScope(SearchState& s, const Position& p) : search(s) { search.rootPosition = &p; }
    ~RootPositionScope() { search.rootPosition = nullptr; }
    SearchState& search;
  } rootScope(search, pos);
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
  // Every thread's accumulators start from the root; helpers at split points
  // push the master's above that.
  for (int t = 0; t < activeThreadCount(searcher.pool); ++t)
    if (searcher.pool.threads[t].useNet) searcher.pool.threads[t].net.reset(pos);
  Move bestMove = NoMove;
  Move ponderMove = NoMove;
  Value delta = 0;
  Value alpha = -ValueInfinite, beta = ValueInfinite;
  search.drawInWindow.store(false, std::memory_order_relaxed);
  search.persistentScore.store(0, std::memory_order_relaxed);
  search.stableScore.store(ValueNone, std::memory_order_relaxed);

  buildRootMoveList(search, pos, searchMoves);
  search.bestMoveChanges = 0;
  ponder = NoMove;
  if (search.rootMoves.empty()) {
    // Mated, or stalemate: a draw for certain, not the model's guess at 0.
    const std::string wdl = !search.showWdl ? ""
                            : pos.inCheck() ? " wdl 0 0 1000"
                                            : " wdl 0 1000 0";
    searcher.listener->send("info depth 0 score " + scoreText(pos.inCheck() ? -ValueMate : 0) +
                            wdl + "\n");
    return NoMove;
  }

  IterationHistory history;
  int lastDepth = 0;  // of the last iteration that finished
  const int64_t maxDepth = search.limits.maxDepth;
  for (int i = 1; !isStopRequested(search) && i <= MaxPly && (maxDepth == 0 || i <= maxDepth); ++i) {
    setProbeScores(search, i, history);
    search.bestMoveChanges = 0;
    beginSelectiveDepth(searcher.pool);
    if (announceProgress(search)) searcher.listener->send("info depth " + std::to_string(i) + "\n");

    setAspirationWindow(search, i, history, alpha, beta, delta);
    const Value value = searchIteration(searcher, pos, ss, i, history, alpha, beta, delta);

    bestMove = search.rootMoves[0].pv[0];
    ponderMove = search.rootMoves[0].pv[1];
    history.value[i] = value;
    history.bestMoveChanges[i] = search.bestMoveChanges;
    history.bestMove[i] = bestMove;

    lastDepth = i;
    reportIteration(searcher, pos, i, value, alpha, beta);

    if (isStopRequested(search)) break;
    if (clockControlled(search) && decideStop(searcher, i, value, history)) break;
  }

  if (search.strength.weakened) {
    // The line played is the line shown last.
    const int lines = std::min(search.multiPV, static_cast<int>(search.rootMoves.size()));
    const int skip = std::abs(static_cast<int32_t>(currentTimeMs()) % StrengthClockSteps);
    const RootMoveInfo& chosen = search.rootMoves[pickWeakenedLine(
        search.rootMoves.data(), lines, search.strength, searcher.skillRandom, skip)];
    if (lastDepth > 0 && chosen.score != -ValueInfinite)
      searcher.listener->send(
          infoLine(searcher, chosen, lastDepth, -ValueInfinite, ValueInfinite, 0) + "\n");
    ponder = chosen.pv[1];
    return chosen.pv[0];
  }
  // No iteration ran (a depth limit below 1): still answer with a legal move.
  if (bestMove == NoMove) bestMove = search.rootMoves[0].pv[0];
  ponder = ponderMove;
  return bestMove;
}

void startSearch(Searcher& searcher, SearchListener& listener, Position& pos,
                 const GoLimits& limits, const SearchMoves& searchMoves, SearchOptions& options) {
  assert(pos.isConsistent());
  SearchState& search = searcher.search;
  struct ListenerScope {
    ListenerScope(Searcher& s, SearchListener& l) : searcher(s) { searcher.listener = &l; }
    ~ListenerScope() { searcher.listener = &searcher.silent; }
    Searcher& searcher;
  } listenerScope(searcher, listener);
  const bool chess960 = pos.chess960();
  GoLimits planned = limits;
  takeMoveOverhead(planned, options.time.moveOverhead);
  beginSearchControl(search, planned);
  search.strength = strengthPlan(options.limitStrength, options.elo, options.skillLevel);
  beginNodeCount(searcher, weakenedNodeLimit(limits.maxNodes, limits.infinite, search.strength),
                 options.threads.threads);
  // The opponent's time is counted on only once the game has pondered: the
  // option alone is left on by interfaces that never ponder.
  if (limits.ponder) search.ponderedThisGame = true;
  TimeOptions timeOptions = options.time;
  timeOptions.ponder = timeOptions.ponder && search.ponderedThisGame;
  search.budget.startBudget(planned, pos.gamePly() > 0 ? pos.gamePly() : 0, timeOptions);

  Move bookMove = probeOpeningBook(searcher.book, pos, options.book);
  if (bookMove != NoMove) {
    if (search.limits.ponder) listener.waitForStop();
    listener.send("bestmove " + moveToUci(bookMove, chess960) + "\n");
    return;
  }

  search.requestedMultiPV = options.multiPV;
  search.showWdl = options.showWdl;
  searcher.tt.setSize(options.hash, options.threads.threads);
  if (options.clearHash) {
    options.clearHash = false;
    searcher.forgetLearned(options.threads.threads);
  }
  search.multiPV = search.strength.weakened ? std::max(search.requestedMultiPV, StrengthLines)
                                            : search.requestedMultiPV;
  wakeSearchThreads(searcher.pool, options.threads);
  const EvalWeights weights = buildEvalWeights(options.eval, pos.sideToMove());
  for (int t = 0; t < activeThreadCount(searcher.pool); ++t)
    searcher.pool.threads[t].evalTables.weights = weights;
  // A net chosen or "Use NNUE" changed since the last search: the table's
  // cached evaluations, and what the histories learned from them, are
  // another evaluation's.
  const int evalSource = options.useNnue ? 1 + searcher.net.generation() : 0;
  if (evalSource != searcher.evalSource) {
    searcher.forgetLearned(options.threads.threads);
    searcher.evalSource = evalSource;
  }
  const nnue::Network* net = options.useNnue ? &searcher.net.network() : nullptr;
  for (int t = 0; t < activeThreadCount(searcher.pool); ++t) {
    ThreadSlot& th = searcher.pool.threads[t];
    th.useNet = net != nullptr;
    if (net) th.net.setNetwork(*net);
  }

  if (options.useSearchLog) {
    search.searchLog.open(options.searchLogFilename, std::ios::app);
    if (search.searchLog.is_open())
      search.searchLog << "\nSearching: " << pos.toFen() << "\ninfinite: " << limits.infinite
                       << " ponder: " << limits.ponder << " time: " << limits.time
                       << " increment: " << limits.increment << " moves to go: " << limits.movesToGo
                       << std::endl;
  }

  Move ponderMove = NoMove;
  Move bestMove = iterativeDeepening(searcher, pos, searchMoves, ponderMove);
  if (ponderMove == NoMove && bestMove != NoMove)
    ponderMove = ponderFromTable(searcher.tt, pos, bestMove);
  searcher.listener->send("info" + speedText(search, searchedNodes(searcher.pool)) + "\n");

  if (search.searchLog.is_open()) {
    int64_t elapsed = elapsedMs(search);
    uint64_t nps = elapsed < 1 ? 0 : searchedNodes(searcher.pool) * 1000 / uint64_t(elapsed);
    search.searchLog << "Nodes: " << searchedNodes(searcher.pool) << "\nNodes/second: " << nps
                     << "\nBest move: " << moveToSan(pos, bestMove);
    if (bestMove != NoMove) {
      PositionState st;
      pos.doMove(bestMove, st);
      search.searchLog << "\nPonder move: " << moveToSan(pos, ponderMove) << std::endl;
      pos.undoMove(bestMove);
    }
    search.searchLog.close();
  }

  parkSearchThreads(searcher.pool);
  // A ponder that the node limit ended still waits for "ponderhit" or "stop".
  if (search.limits.ponder || (!isStopRequested(search) && search.limits.infinite))
    listener.waitForStop();

  std::string text = "bestmove " + moveToUci(bestMove, chess960);
  if (ponderMove != NoMove) text += " ponder " + moveToUci(ponderMove, chess960);
  listener.send(text + "\n");
}
