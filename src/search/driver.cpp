#include "search/driver.h"

#include <algorithm>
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
#include "search/threads.h"
#include "search/time.h"
#include "search/tt.h"
#include "search/tuning.h"
#include "shell/services.h"

namespace {

bool clockControlled() {
  const GoLimits& l = Search.limits;
  return !l.infinite && !l.maxNodes && !l.moveTime && !l.maxDepth;
}

bool announceProgress() { return Search.limits.moveTime != 0 || Search.limits.infinite; }

RootMoveInfo* findRootMove(Move m) {
  for (RootMoveInfo& rm : Search.rootMoves)
    if (rm.pv[0] == m) return &rm;
  return nullptr;
}

void buildRootMoveList(const Position& pos, const SearchMoves& searchMoves) {
  ScoredMove moves[MaxMoves];
  ScoredMove* last = pos.inCheck() ? generateEvasions(pos, moves) : generateNonEvasions(pos, moves);
  // Illegal moves are replaced in place by the list's last move.
  for (ScoredMove* p = moves; p < last;)
    if (pos.isLegal(p->move))
      ++p;
    else
      *p = *--last;

  Search.rootMoves.clear();
  for (ScoredMove* p = moves; p < last; ++p) {
    if (!searchMoves.empty()) {
      bool listed = false;
      for (const Move* s = searchMoves.moves; *s != NoMove; ++s) listed |= *s == p->move;
      if (!listed) continue;
    }
    RootMoveInfo rm;
    rm.pv[0] = p->move;
    rm.pv[1] = NoMove;
    Search.rootMoves.push_back(rm);
  }
}

// Writes the line's moves into the table as transposition moves, so the next
// iteration searches the principal variation first.
void insertPvInTable(const RootMoveInfo& rm, Position& pos) {
  PositionState states[MaxPly + 7];
  int made = 0;
  Depth dprev = DepthNone;
  for (const Move* p = rm.pv; *p != NoMove && made < MaxPly + 6; ++p) {
    TranspositionEntry e;
    bool found = TT.probe(pos.key(), e);
    Depth d;
    if (found && e.move == *p && e.depth + OnePly >= dprev)
      d = e.depth;
    else {
      d = dprev - OnePly;
      if (!found)
        TT.store(pos.key(), ValueNone, BOUND_NONE, d, *p, ValueNone, ValueNone);
      else if (e.move != *p) {
        if (e.depth < d || e.bound != BOUND_UPPER)
          TT.store(pos.key(), ValueNone, BOUND_NONE, d, *p, e.staticEval, e.staticEvalMargin);
        else
          TT.store(pos.key(), e.value, BOUND_UPPER, e.depth, *p, e.staticEval, e.staticEvalMargin);
      }
    }
    countNode(Pool.threads[0]);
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

// A weaker move among the best lines, by "Skill Level".
void pickSkillMove() {
  static KeyGenerator skillRandom;
  int n = std::abs(static_cast<int32_t>(currentTimeMs()) % 50);
  for (int i = 0; i < n; ++i) skillRandom.next();

  int k = std::min(Search.multiPV, static_cast<int>(Search.rootMoves.size()));
  int64_t top = Search.rootMoves[0].score;
  int64_t low = Search.rootMoves[k - 1].score;
  int64_t weakness = 120 - 2 * Search.skillLevel;
  int64_t variance = std::min<int64_t>(top - low, SkillSpread);
  int64_t best = -ValueInfinite;
  for (int i = 0; i < k; ++i) {
    const RootMoveInfo& rm = Search.rootMoves[i];
    if (i > 0 && Search.rootMoves[i - 1].score > rm.score + SkillLineGap) break;
    uint64_t r = skillRandom.next();
    int64_t s = rm.score + (variance * int64_t((r & 0xFFFFFFFFULL) % uint64_t(weakness)) +
                            (top - rm.score) * weakness) / 128;
    if (s > best) {
      best = s;
      Search.skillMove = rm.pv[0];
      Search.skillPonder = rm.pv[1];
    }
  }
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

std::string speedText(uint64_t nodes, std::optional<int> hashfull) {
  int32_t t = elapsedMs();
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
void wholeLine(const Position& root, const Move* pv, int depth, Move* line) {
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
  while (n < depth && n < Longest && !isDraw(pos) && TT.probe(pos.key(), e) && isRealMove(e.move) &&
         isPseudoLegal(pos, e.move)) {
    line[n] = e.move;
    pos.doMove(e.move, states[n++]);
  }
  line[n] = NoMove;
}

}  // namespace

std::string infoLine(const RootMoveInfo& rm, int depth, Value alpha, Value beta, int index) {
  std::ostringstream out;
  out << "info depth " << depth << " seldepth " << selectiveDepth() << " multipv " << index + 1
      << " score " << scoreText(rm.score);
  if (rm.score >= beta)
    out << " lowerbound";
  else if (rm.score <= alpha)
    out << " upperbound";
  out << speedText(searchedNodes(), TT.hashfull()) << " pv ";
  Move line[MaxPly + 7];
  const Move* shown = rm.pv;
  if (Search.rootPosition) {
    wholeLine(*Search.rootPosition, rm.pv, depth, line);
    shown = line;
  }
  const bool chess960 = Search.rootPosition && Search.rootPosition->chess960();
  for (const Move* p = shown; *p != NoMove; ++p) out << moveToUci(*p, chess960) << ' ';
  return out.str();
}

Value searchRoot(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth) {
  ThreadSlot& th = Pool.threads[0];  // the root is the main thread's
  const bool chess960 = pos.chess960();

  // Setup as for any node, without draw, ply-limit or mate-distance tests.
  clearChildRecords(ss);
  Value bestValue = -ValueInfinite;
  Move bestMove = NoMove;
  int moveCount = 0;
  const Value oldAlpha = alpha;
  const bool inCheck = pos.inCheck();
  const int ply = ss->ply;

  countNodeTowardsPoll();

  // The entry is used only for its cached evaluation; the first root move is
  // the transposition move.
  const Key key = pos.key();
  TranspositionEntry e;
  const bool found = TT.probe(key, e) && evalMatchesCheck(e, inCheck);
  const Move ttMove = Search.rootMoves[0].pv[0];
  evaluateNode(th, pos, ss, key, inCheck, found ? &e : nullptr);

  MoveSelector picker(pos, ttMove, ss->mateKiller, ss->killers);
  CheckContext ci(pos);
  Move quiets[MaxMoves];
  int quietCount = 0;
  Move childPv[MaxPly + 2];
  MoveLoopFrame frame(th, pos, ss, ci, depth, beta,
                      Search.persistentScore.load(std::memory_order_relaxed));
  frame.childPv = childPv;
  frame.root = true;

  Move x;
  while (beta > -ValueInfinite && bestValue < beta && (x = picker.selectNext()) != NoMove) {
    if (cutoffAtSplitPoint(th)) break;
    // Only the root move list is searched; with several lines, in the order
    // of the last iteration.
    if (!findRootMove(x)) continue;
    ++moveCount;
    if (Search.multiPV > 1) x = Search.rootMoves[moveCount - 1].pv[0];
    TT.prefetch(pos.keyAfter(x));
    Search.firstRootMove = moveCount == 1;
    const uint64_t nodesBefore = searchedNodes();

    if (announceProgress() && elapsedMs() > CurrmoveDelayMs) {
      std::ostringstream out;
      out << "info currmove " << moveToUci(x, chess960) << " currmovenumber " << moveCount << "\n";
      sendOutput(out.str());
    }

    // Every line of the MultiPV set is searched with the full window, and
    // every move at iteration 1.
    const bool isPvMove = moveCount <= Search.multiPV || depth <= OnePly;
    if (Search.multiPV > 1 && moveCount <= Search.multiPV) alpha = -ValueInfinite;
    const MoveOutcome r =
        searchMove<PV>(frame, x, pos.givesCheck(x, ci), isPvMove, moveCount, alpha, bestValue);
    if (!r.captureOrPromotion) quiets[quietCount++] = x;
    const Value v = r.value;

    if (v > bestValue) {
      bestValue = v;
      if (v > alpha) bestMove = x;
    }
    if (isStopRequested()) break;

    RootMoveInfo& rm = *findRootMove(x);
    rm.nodes += searchedNodes() - nodesBefore;
    if (!isPvMove && v <= alpha)
      rm.score = -ValueInfinite;
    else {
      rm.score = v;
      copyLine(rm.pv, x, (ss + 1)->pv);
      if (Search.multiPV == 1) {
        if (!isPvMove) ++Search.bestMoveChanges;
        if (v > alpha) alpha = v == 0 ? -1 : v;
      } else
        alpha = Search.rootMoves[std::min(moveCount, Search.multiPV) - 1].score;
      Value ps = Search.persistentScore.load(std::memory_order_relaxed);
      if ((ps > 0 && alpha <= ps) || (ps < 0 && alpha >= ps))
        Search.persistentScore.store(0, std::memory_order_relaxed);
    }
  }

  ss->currentMove = bestMove;
  if (moveCount == 0) return inCheck ? matedIn(ply) : ValueDraw;
  if (isStopRequested() || cutoffAtSplitPoint(th)) return bestValue;

  storeAndLearn(pos, ss, key, bestValue, oldAlpha, beta, depth, bestMove, quiets, quietCount - 1);
  return bestValue;
}

Move iterativeDeepening(Position& pos, const SearchMoves& searchMoves, Move& ponder) {
  PlyState stack[SearchStackSize] = {};
  PlyState* ss = stack + RootStackIndex;
  (ss - 1)->eval = ValueNone;
  struct RootPositionScope {
    explicit RootPositionScope(const Position& p) { Search.rootPosition = &p; }
    ~RootPositionScope() { Search.rootPosition = nullptr; }
  } rootScope(pos);
  TT.newSearch();
  History.reset();
  Move bestMove = NoMove;
  Move ponderMove = NoMove;
  Search.skillMove = Search.skillPonder = NoMove;
  Value delta = 0;
  Value alpha = -ValueInfinite, beta = ValueInfinite;
  Search.drawInWindow.store(false, std::memory_order_relaxed);
  Search.persistentScore.store(0, std::memory_order_relaxed);
  Search.stableScore.store(ValueNone, std::memory_order_relaxed);

  buildRootMoveList(pos, searchMoves);
  Search.bestMoveChanges = 0;
  ponder = NoMove;
  if (Search.rootMoves.empty()) {
    sendOutput("info depth 0 score " + scoreText(pos.inCheck() ? -ValueMate : 0) + "\n");
    return NoMove;
  }

  Value V[MaxPly + 2] = {};  // root value of every finished iteration
  int C[MaxPly + 2] = {};    // best-move changes of every iteration
  Move easyMove = NoMove;
  const int maxDepth = Search.limits.maxDepth;

  for (int i = 1; !isStopRequested() && i <= MaxPly && (maxDepth == 0 || i <= maxDepth); ++i) {
    // Values handed down to the node search.
    Value last = V[i - 1];
    Search.persistentScore.store(isPersistent(i, last, V) ? last : 0, std::memory_order_relaxed);
    Search.stableScore.store(i >= StableIteration && std::abs(last) >= LargeScore &&
                                     std::abs(last) < ValueKnownWin &&
                                     std::abs(last - V[i - StableSpan]) <= ScoreDrift
                                 ? std::abs(last)
                                 : ValueNone,
                             std::memory_order_relaxed);
    Search.bestMoveChanges = 0;
    beginSelectiveDepth();
    if (announceProgress()) sendOutput("info depth " + std::to_string(i) + "\n");

    // Aspiration window around the last value, as wide as its recent swing.
    if (Search.multiPV == 1 && i >= AspirationIteration) {
      delta = std::abs(V[i - 1] - V[i - 2]) + std::abs(V[i - 2] - V[i - 3]) / 2;
      delta = std::clamp(delta, AspirationMinDelta, AspirationMaxDelta);
      delta = (delta + AspirationStep - 1) / AspirationStep * AspirationStep;
      if (std::abs(V[i - 1]) < ValueKnownWin) {
        alpha = std::max(V[i - 1] - delta, -ValueInfinite);
        beta = std::min(V[i - 1] + delta, ValueInfinite);
        Search.drawInWindow.store(alpha <= 0 && beta >= 0, std::memory_order_relaxed);
      } else {
        alpha = -ValueInfinite;
        beta = ValueInfinite;
        Search.drawInWindow.store(true, std::memory_order_relaxed);
      }
    }

    Value value;
    do {
      value = searchRoot(pos, ss, alpha, beta, OnePly * i);
      std::stable_sort(
          Search.rootMoves.begin(), Search.rootMoves.end(),
          [](const RootMoveInfo& a, const RootMoveInfo& b) { return a.score > b.score; });
      int lines = std::min(Search.multiPV, static_cast<int>(Search.rootMoves.size()));
      for (int j = 0; j < lines; ++j) insertPvInTable(Search.rootMoves[j], pos);
      if (isStopRequested()) break;
      if (announceProgress() && (value >= beta || value <= alpha))
        sendOutput(infoLine(Search.rootMoves[0], i, alpha, beta, 0) + "\n");
      Value stable = Search.stableScore.load(std::memory_order_relaxed);
      if (stable != ValueNone && std::abs(value - V[i - 1]) == 1) value = V[i - 1];
      if (Search.persistentScore.load(std::memory_order_relaxed) == 0 && isPersistent(i, value, V))
        Search.persistentScore.store(value, std::memory_order_relaxed);
      if (alpha < value && value < beta) break;
      if (value <= alpha) {
        Search.aspirationFailLow = true;
        Search.stopOnPonderhit = false;
        alpha = std::max(alpha - delta, -ValueInfinite);
      } else
        beta = std::min(beta + delta, ValueInfinite);
      delta += delta / 2;
    } while (std::abs(value) < ValueKnownWin);

    bestMove = Search.rootMoves[0].pv[0];
    ponderMove = Search.rootMoves[0].pv[1];
    V[i] = value;
    C[i] = Search.bestMoveChanges;

    if (Search.skillEnabled && i == Search.skillLevel + 1) pickSkillMove();

    // A move that a stopped first iteration never valued has no score to
    // show: its -infinity would read as "mate 0".
    int lines = std::min(Search.requestedMultiPV, static_cast<int>(Search.rootMoves.size()));
    while (lines > 0 && Search.rootMoves[lines - 1].score == -ValueInfinite) --lines;
    for (int j = 0; j < lines; ++j)
      sendOutput(infoLine(Search.rootMoves[j], i, alpha, beta, j) + "\n");

    if (Search.searchLog.is_open())
      Search.searchLog << prettyPv(pos, i, value, elapsedMs(), searchedNodes(),
                                   Search.rootMoves[0].pv)
                       << std::endl;

    // Easy move: far better than the alternatives at iteration 1 and kept since.
    if (i == 1)
      easyMove = Search.rootMoves.size() == 1 ||
                         Search.rootMoves[0].score > Search.rootMoves[1].score + EasyMoveMargin
                     ? bestMove
                     : NoMove;
    else if (easyMove != bestMove)
      easyMove = NoMove;

    if (isStopRequested()) break;

    if (clockControlled()) {
      const int64_t elapsed = elapsedMs();
      const uint64_t nodes = searchedNodes();
      // A mate found, and found shorter by the next iteration.
      if (i > MateStopIteration && std::abs(value) >= ValueMateInMaxPly &&
          std::abs(V[i - 1]) >= ValueMateInMaxPly && std::abs(V[i - 1]) < std::abs(value))
        requestStop(true);
      // An easy move whose subtree takes nearly all the nodes.
      if (i > EasyMoveIteration && easyMove == bestMove) {
        const int64_t target = Search.budget.targetTime();
        if (Search.rootMoves.size() == 1 ||
            (nodes * EasyMoveShare / 100 < Search.rootMoves[0].nodes && elapsed > target / 16) ||
            (nodes * EasyMoveShareLate / 100 < Search.rootMoves[0].nodes && elapsed > target / 32))
          requestStop(true);
      }
      if (i >= InstabilityFirstIteration && i <= InstabilityLastIteration)
        Search.budget.noteInstability(C[i], C[i - 1]);
      // Too little time left for another iteration.
      if (elapsed > int64_t(Search.budget.targetTime()) * NewIterationShare / 100)
        requestStop(true);
      if (isStopRequested()) {
        if (!Search.limits.ponder) break;
        // Pondering: keep searching, stop at "ponderhit".
        requestStop(false);
        Search.stopOnPonderhit = true;
      }
    }
  }

  if (Search.skillEnabled) {
    if (Search.skillMove == NoMove) pickSkillMove();
    if (Search.skillMove != NoMove) {
      ponder = Search.skillPonder;
      return Search.skillMove;
    }
  }
  // No iteration ran (a depth limit below 1), or none finished a move for
  // the skill pick: still answer with a legal move.
  if (bestMove == NoMove) bestMove = Search.rootMoves[0].pv[0];
  ponder = ponderMove;
  return bestMove;
}

bool startSearch(Position& pos, const GoLimits& limits, const SearchMoves& searchMoves,
                 SearchOptions& options) {
  const bool chess960 = pos.chess960();
  GoLimits planned = limits;
  takeMoveOverhead(planned, options.time.moveOverhead);
  beginSearchControl(planned);
  beginNodeCount(limits.maxNodes, options.threads.threads);
  Search.budget.startBudget(planned, pos.startPly() > 0 ? pos.startPly() : 0, options.time);

  Move bookMove = probeOpeningBook(pos, options.book);
  if (bookMove != NoMove) {
    if (Search.limits.ponder) waitAfterSearch();
    sendOutput("bestmove " + moveToUci(bookMove, chess960) + "\n");
    return !Search.quitRequest;
  }

  Search.requestedMultiPV = options.multiPV;
  Search.skillLevel = options.skillLevel;
  readEvaluationOptions(options.eval, pos.sideToMove());
  TT.setSize(options.hash);
  if (options.clearHash) {
    options.clearHash = false;
    TT.clear();
  }
  Search.skillEnabled = Search.skillLevel < 20;
  Search.multiPV = Search.skillEnabled && Search.requestedMultiPV < 4 ? 4 : Search.requestedMultiPV;
  wakeSearchThreads(options.threads);

  if (options.useSearchLog) {
    Search.searchLog.open(options.searchLogFilename, std::ios::app);
    if (Search.searchLog.is_open())
      Search.searchLog << "\nSearching: " << pos.toFen() << "\ninfinite: " << limits.infinite
                       << " ponder: " << limits.ponder << " time: " << limits.time
                       << " increment: " << limits.increment << " moves to go: " << limits.movesToGo
                       << std::endl;
  }

  Move ponderMove = NoMove;
  Move bestMove = iterativeDeepening(pos, searchMoves, ponderMove);
  sendOutput("info" + speedText(searchedNodes()) + "\n");

  if (Search.searchLog.is_open()) {
    int64_t elapsed = elapsedMs();
    uint64_t nps = elapsed < 1 ? 0 : searchedNodes() * 1000 / uint64_t(elapsed);
    Search.searchLog << "Nodes: " << searchedNodes() << "\nNodes/second: " << nps
                     << "\nBest move: " << moveToSan(pos, bestMove);
    if (bestMove != NoMove) {
      PositionState st;
      pos.doMove(bestMove, st);
      Search.searchLog << "\nPonder move: " << moveToSan(pos, ponderMove) << std::endl;
      pos.undoMove(bestMove);
    }
    Search.searchLog.close();
  }

  parkSearchThreads();
  if (!isStopRequested() && (Search.limits.ponder || Search.limits.infinite)) waitAfterSearch();

  std::string text = "bestmove " + moveToUci(bestMove, chess960);
  if (ponderMove != NoMove) text += " ponder " + moveToUci(ponderMove, chess960);
  sendOutput(text + "\n");
  return !Search.quitRequest;
}
