#include "search/driver.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "board/check.h"
#include "board/notation.h"
#include "board/zobrist.h"
#include "book/book.h"
#include "eval/evaluate.h"
#include "eval/weights.h"
#include "movegen/history.h"
#include "movegen/movegen.h"
#include "movegen/picker.h"
#include "search/control.h"
#include "search/node_count.h"
#include "search/quiescence.h"
#include "search/search.h"
#include "search/threads.h"
#include "search/time.h"
#include "search/tt.h"
#include "shell/options.h"
#include "shell/services.h"

std::vector<RootMoveInfo> RootMoveList;

namespace {

int bestMoveChanges = 0;
int requestedMultiPV = 1;
int multiPV = 1;
int skillLevel = 20;
bool skillEnabled = false;
std::ofstream searchLog;

Move skillMove = NoMove;
Move skillPonder = NoMove;

bool clockControlled() {
  const GoLimits& l = SearchLimits;
  return !l.infinite && !l.maxNodes && !l.moveTime && !l.maxDepth;
}

bool announceProgress() { return SearchLimits.moveTime != 0 || SearchLimits.infinite; }

RootMoveInfo* findRootMove(Move m) {
  for (RootMoveInfo& rm : RootMoveList)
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

  RootMoveList.clear();
  for (ScoredMove* p = moves; p < last; ++p) {
    if (!searchMoves.empty()) {
      bool listed = false;
      for (const Move* s = searchMoves.moves; *s != NoMove; ++s) listed |= *s == p->move;
      if (!listed) continue;
    }
    RootMoveInfo rm;
    rm.pv[0] = p->move;
    rm.pv[1] = NoMove;
    RootMoveList.push_back(rm);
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
    if (found && e.move == *p && e.depth + 2 >= dprev)
      d = e.depth;
    else {
      d = dprev - 2;
      if (!found)
        TT.store(pos.key(), ValueNone, BOUND_NONE, d, *p, ValueNone, ValueNone);
      else if (e.move != *p) {
        if (e.depth < d || e.bound != BOUND_UPPER)
          TT.store(pos.key(), ValueNone, BOUND_NONE, d, *p, e.staticEval, e.staticEvalMargin);
        else
          TT.store(pos.key(), e.value, BOUND_UPPER, e.depth, *p, e.staticEval, e.staticEvalMargin);
      }
    }
    countNode(pos.threadId());
    pos.doMove(*p, states[made++]);
    dprev = d;
  }
  while (made > 0) pos.undoMove(rm.pv[--made]);
}

// A weaker move among the best lines, by "Skill Level".
void pickSkillMove() {
  static KeyGenerator skillRandom;
  int n = std::abs(static_cast<int32_t>(currentTimeMs()) % 50);
  for (int i = 0; i < n; ++i) skillRandom.next();

  int k = std::min(multiPV, static_cast<int>(RootMoveList.size()));
  int64_t top = RootMoveList[0].score;
  int64_t low = RootMoveList[k - 1].score;
  int64_t weakness = 120 - 2 * skillLevel;
  int64_t variance = std::min<int64_t>(top - low, 198);
  int64_t best = -ValueInfinite;
  for (int i = 0; i < k; ++i) {
    const RootMoveInfo& rm = RootMoveList[i];
    if (i > 0 && RootMoveList[i - 1].score > rm.score + 512) break;
    uint64_t r = skillRandom.next();
    int64_t s = rm.score + (variance * int64_t((r & 0xFFFFFFFFULL) % uint64_t(weakness)) +
                            (top - rm.score) * weakness) / 128;
    if (s > best) {
      best = s;
      skillMove = rm.pv[0];
      skillPonder = rm.pv[1];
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

const Position* RootPosition = nullptr;  // the main thread's, for the info lines

// The line to print for a root move. The collected line stops short where a
// node below took its value from the table or was cut; the table usually
// still holds how it goes on, so the line continues with the stored moves
// while each is legal, up to `depth` moves, and stops at a position drawn
// by the rules, a repetition included: the search looks no further there
// either. Only the table is read: nothing added here is searched or stored.
void wholeLine(const Position& root, const Move* pv, int depth, Move* line) {
  constexpr int Longest = MaxPly + 6;
  Position pos;
  pos.copyPosition(root, root.threadId());  // still linked to the game's earlier states
  PositionState states[Longest];
  int n = 0;
  for (; pv[n] != NoMove && n < Longest; ++n) {
    line[n] = pv[n];
    pos.doMove(pv[n], states[n]);
  }
  TranspositionEntry e;
  while (n < depth && n < Longest && !pos.isDraw() && TT.probe(pos.key(), e) &&
         isRealMove(e.move) && pos.isPseudoLegal(e.move)) {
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
  if (RootPosition) {
    wholeLine(*RootPosition, rm.pv, depth, line);
    shown = line;
  }
  const bool chess960 = RootPosition && RootPosition->chess960();
  for (const Move* p = shown; *p != NoMove; ++p) out << moveToUci(*p, chess960) << ' ';
  return out.str();
}

Value searchRoot(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth) {
  const bool chess960 = pos.chess960();

  // Setup as for any node, without draw, ply-limit or mate-distance tests.
  clearChildRecords(ss);
  Value bestValue = -ValueInfinite;
  Move bestMove = NoMove;
  int moveCount = 0;
  const Value oldAlpha = alpha;
  const bool inCheck = pos.inCheck();
  const int ply = ss->ply;

  if (++nodesSincePoll.count > NodesBetweenPolls) {
    nodesSincePoll.count = 0;
    pollSearch();
  }

  // The entry is used only for its cached evaluation; the first root move is
  // the transposition move.
  const Key key = pos.key();
  TranspositionEntry e;
  const bool found = TT.probe(key, e) && evalMatchesCheck(e, inCheck);
  const Move ttMove = RootMoveList[0].pv[0];
  if (inCheck)
    ss->eval = ss->evalMargin = ValueNone;
  else {
    if (found) {
      ss->eval = e.staticEval;
      ss->evalMargin = e.staticEvalMargin;
    } else {
      Value margin;
      ss->eval = evaluate(pos, margin);
      ss->evalMargin = margin;
      TT.store(key, ValueNone, BOUND_NONE, DepthNone, NoMove, ss->eval, ss->evalMargin);
    }
    History.updateGain(pos, (ss - 1)->currentMove, (ss - 1)->eval, ss->eval);
  }

  MoveSelector picker(pos, ttMove, ss->mateKiller, ss->killers);
  CheckContext ci(pos);
  Move quiets[MaxMoves];
  int quietCount = 0;
  Move childPv[MaxPly + 2];
  const Value persistent = persistentScore.load(std::memory_order_relaxed);

  Move x;
  while (beta > -ValueInfinite && bestValue < beta && (x = picker.selectNext()) != NoMove) {
    if (cutoffAtSplitPoint(0)) break;
    if (!findRootMove(x)) continue;

    ++moveCount;
    if (multiPV > 1) x = RootMoveList[moveCount - 1].pv[0];
    firstRootMove = moveCount == 1;
    const uint64_t nodesBefore = searchedNodes();

    if (announceProgress() && elapsedMs() > 3000) {
      std::ostringstream out;
      out << "info currmove " << moveToUci(x, chess960) << " currmovenumber " << moveCount << "\n";
      sendOutput(out.str());
    }

    (ss + 1)->pv = nullptr;
    const bool isPvMove = moveCount <= multiPV || depth < 3;  // every move at iteration 1
    const bool givesCheck = pos.givesCheck(x, ci);
    const bool captureOrPromotion = pos.isCaptureOrPromotion(x);
    bool dangerous = false;
    Depth ext = moveExtension(pos, PV, x, captureOrPromotion, givesCheck, dangerous);
    extendKingWalkAndCheck(pos, ss, x, beta, depth, givesCheck, persistent, isPvMove, dangerous,
                           ext);

    ss->currentMove = x;
    const Depth newDepth = depth - OnePly + ext;
    const bool castling = moveKind(x) == MoveCastling;
    const bool isKiller = x == ss->killers[0] || x == ss->killers[1];
    PositionState st;
    countNode(0);
    pos.doMove(x, st, ci, givesCheck);
    if (!captureOrPromotion) quiets[quietCount++] = x;

    Value v = -ValueInfinite;
    const bool fullSearch =
        searchReducedFirst(pos, ss, PV, alpha, depth, newDepth, moveCount,
                           !captureOrPromotion && !dangerous && !castling && !isKiller, isPvMove, v);
    if (fullSearch) v = -searchOrQuiesce<NonPV>(pos, ss + 1, -(alpha + 1), -alpha, newDepth);
    (ss + 1)->threatFlag = false;
    if (isPvMove || v > alpha) {
      if (multiPV > 1 && moveCount <= multiPV) alpha = -ValueInfinite;
      (ss + 1)->pv = childPv;
      childPv[0] = NoMove;
      v = -searchOrQuiesce<PV>(pos, ss + 1, -beta, -alpha, newDepth);
    }
    pos.undoMove(x);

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
      if (multiPV == 1) {
        if (!isPvMove) ++bestMoveChanges;
        if (v > alpha) alpha = v == 0 ? -1 : v;
      } else
        alpha = RootMoveList[std::min(moveCount, multiPV) - 1].score;
      Value ps = persistentScore.load(std::memory_order_relaxed);
      if ((ps > 0 && alpha <= ps) || (ps < 0 && alpha >= ps))
        persistentScore.store(0, std::memory_order_relaxed);
    }
  }

  ss->currentMove = bestMove;
  if (moveCount == 0) return inCheck ? matedIn(ply) : ValueDraw;
  if (isStopRequested() || cutoffAtSplitPoint(0)) return bestValue;

  Bound bound = bestValue <= oldAlpha ? BOUND_UPPER : bestValue >= beta ? BOUND_LOWER : BOUND_EXACT;
  TT.store(key, toStoredValue(bestValue, ply), bound, ss->threatFlag ? DepthNone : depth, bestMove,
           ss->eval, ss->evalMargin);
  if (bestValue >= ValueMateInMaxPly) ss->mateKiller = bestMove;
  if (bestValue >= beta && isRealMove(bestMove) && !pos.isCaptureOrPromotion(bestMove))
    learnFromCutoff(pos, ss, bestMove, depth, quiets, quietCount - 1);
  return bestValue;
}

Move iterativeDeepening(Position& pos, const SearchMoves& searchMoves, Move& ponder) {
  PlyState stack[SearchStackSize] = {};
  PlyState* ss = stack + RootStackIndex;
  (ss - 1)->eval = ValueNone;
  struct RootPositionScope {
    explicit RootPositionScope(const Position& p) { RootPosition = &p; }
    ~RootPositionScope() { RootPosition = nullptr; }
  } rootScope(pos);
  TT.newSearch();
  History.reset();
  Move bestMove = NoMove;
  Move ponderMove = NoMove;
  skillMove = skillPonder = NoMove;
  Value delta = 0;
  Value alpha = -ValueInfinite, beta = ValueInfinite;
  drawInWindow.store(false, std::memory_order_relaxed);
  persistentScore.store(0, std::memory_order_relaxed);
  stableScore.store(ValueNone, std::memory_order_relaxed);

  buildRootMoveList(pos, searchMoves);
  bestMoveChanges = 0;
  ponder = NoMove;
  if (RootMoveList.empty()) {
    sendOutput("info depth 0 score " + scoreText(pos.inCheck() ? -ValueMate : 0) + "\n");
    return NoMove;
  }

  Value V[MaxPly + 2] = {};  // root value of every finished iteration
  int C[MaxPly + 2] = {};    // best-move changes of every iteration
  Move easyMove = NoMove;
  const int maxDepth = SearchLimits.maxDepth;

  for (int i = 1; !isStopRequested() && i <= MaxPly && (maxDepth == 0 || i <= maxDepth); ++i) {
    // Values handed down to the node search.
    Value last = V[i - 1];
    persistentScore.store(i >= 26 && std::abs(last) >= 396 && std::abs(last - V[20]) > 16 ? last : 0,
                          std::memory_order_relaxed);
    stableScore.store(i >= 36 && std::abs(last) >= 396 && std::abs(last) <= 14999 &&
                              std::abs(last - V[i - 10]) <= 16
                          ? std::abs(last)
                          : ValueNone,
                      std::memory_order_relaxed);
    bestMoveChanges = 0;
    beginSelectiveDepth();
    if (announceProgress()) sendOutput("info depth " + std::to_string(i) + "\n");

    // Aspiration window around the last value.
    if (multiPV == 1 && i >= 5) {
      delta = std::abs(V[i - 1] - V[i - 2]) + std::abs(V[i - 2] - V[i - 3]) / 2;
      delta = std::clamp(delta, 16, 24);
      delta = (delta + 7) / 8 * 8;
      if (std::abs(V[i - 1]) < ValueKnownWin) {
        alpha = std::max(V[i - 1] - delta, -ValueInfinite);
        beta = std::min(V[i - 1] + delta, ValueInfinite);
        drawInWindow.store(alpha <= 0 && beta >= 0, std::memory_order_relaxed);
      } else {
        alpha = -ValueInfinite;
        beta = ValueInfinite;
        drawInWindow.store(true, std::memory_order_relaxed);
      }
    }

    Value value;
    do {
      value = searchRoot(pos, ss, alpha, beta, OnePly * i);
      std::stable_sort(RootMoveList.begin(), RootMoveList.end(),
                       [](const RootMoveInfo& a, const RootMoveInfo& b) { return a.score > b.score; });
      int lines = std::min(multiPV, static_cast<int>(RootMoveList.size()));
      for (int j = 0; j < lines; ++j) insertPvInTable(RootMoveList[j], pos);
      if (isStopRequested()) break;
      if (announceProgress() && (value >= beta || value <= alpha))
        sendOutput(infoLine(RootMoveList[0], i, alpha, beta, 0) + "\n");
      Value stable = stableScore.load(std::memory_order_relaxed);
      if (stable != ValueNone && std::abs(value - V[i - 1]) == 1) value = V[i - 1];
      if (i >= 26 && persistentScore.load(std::memory_order_relaxed) == 0 && std::abs(value) >= 396 &&
          std::abs(value - V[20]) > 16)
        persistentScore.store(value, std::memory_order_relaxed);
      if (alpha < value && value < beta) break;
      if (value <= alpha) {
        aspirationFailLow = true;
        stopOnPonderhit = false;
        alpha = std::max(alpha - delta, -ValueInfinite);
      } else
        beta = std::min(beta + delta, ValueInfinite);
      delta += delta / 2;
    } while (std::abs(value) < ValueKnownWin);

    bestMove = RootMoveList[0].pv[0];
    ponderMove = RootMoveList[0].pv[1];
    V[i] = value;
    C[i] = bestMoveChanges;

    if (skillEnabled && i == skillLevel + 1) pickSkillMove();

    int lines = std::min(requestedMultiPV, static_cast<int>(RootMoveList.size()));
    for (int j = 0; j < lines; ++j) sendOutput(infoLine(RootMoveList[j], i, alpha, beta, j) + "\n");

    if (searchLog.is_open())
      searchLog << prettyPv(pos, i, value, elapsedMs(), searchedNodes(), RootMoveList[0].pv)
                << std::endl;

    // Easy move: far better than the alternatives at iteration 1 and kept since.
    if (i == 1)
      easyMove = RootMoveList.size() == 1 || RootMoveList[0].score > RootMoveList[1].score + 512
                     ? bestMove
                     : NoMove;
    else if (easyMove != bestMove)
      easyMove = NoMove;

    if (isStopRequested()) break;

    if (clockControlled()) {
      const int64_t elapsed = elapsedMs();
      const uint64_t nodes = searchedNodes();
      if (i > 4 && std::abs(value) >= ValueMateInMaxPly && std::abs(V[i - 1]) >= ValueMateInMaxPly &&
          std::abs(V[i - 1]) < std::abs(value))
        requestStop(true);
      if (i > 6 && easyMove == bestMove) {
        const int64_t target = Budget.targetTime();
        if (RootMoveList.size() == 1 ||
            (nodes * 85 / 100 < RootMoveList[0].nodes && elapsed > target / 16) ||
            (nodes * 98 / 100 < RootMoveList[0].nodes && elapsed > target / 32))
          requestStop(true);
      }
      if (i >= 5 && i <= 49) Budget.noteInstability(C[i], C[i - 1]);
      if (elapsed > int64_t(Budget.targetTime()) * 62 / 100) requestStop(true);
      if (isStopRequested()) {
        if (!SearchLimits.ponder) break;
        // Pondering: keep searching, stop at "ponderhit".
        requestStop(false);
        stopOnPonderhit = true;
      }
    }
  }

  if (skillEnabled) {
    if (skillMove == NoMove) pickSkillMove();
    if (skillMove != NoMove) {
      ponder = skillPonder;
      return skillMove;
    }
  }
  // No iteration ran (a depth limit below 1), or none finished a move for
  // the skill pick: still answer with a legal move.
  if (bestMove == NoMove) bestMove = RootMoveList[0].pv[0];
  ponder = ponderMove;
  return bestMove;
}

bool startSearch(Position& pos, const GoLimits& limits, const SearchMoves& searchMoves) {
  const bool chess960 = pos.chess960();
  GoLimits planned = limits;
  takeMoveOverhead(planned, Options["Move Overhead"].intValue());
  beginSearchControl(planned);
  beginNodeCount(limits.maxNodes, Options["Threads"].intValue());
  Budget.startBudget(planned, pos.startPly() > 0 ? pos.startPly() : 0);

  Move bookMove = probeOpeningBook(pos);
  if (bookMove != NoMove) {
    if (SearchLimits.ponder) waitAfterSearch();
    sendOutput("bestmove " + moveToUci(bookMove, chess960) + "\n");
    return !quitRequest;
  }

  requestedMultiPV = Options["MultiPV"].intValue();
  skillLevel = Options["Skill Level"].intValue();
  readEvaluationOptions(pos.sideToMove());
  allocateEvalTables(0);
  TT.setSize(Options["Hash"].intValue());
  if (Options["Clear Hash"].boolValue()) {
    Options["Clear Hash"].setValue("false");
    TT.clear();
  }
  skillEnabled = skillLevel < 20;
  multiPV = skillEnabled && requestedMultiPV < 4 ? 4 : requestedMultiPV;
  wakeSearchThreads();

  if (Options["Use Search Log"].textValue() == "true") {
    searchLog.open(Options["Search Log Filename"].textValue(), std::ios::app);
    if (searchLog.is_open())
      searchLog << "\nSearching: " << pos.toFen() << "\ninfinite: " << limits.infinite
                << " ponder: " << limits.ponder << " time: " << limits.time
                << " increment: " << limits.increment << " moves to go: " << limits.movesToGo
                << std::endl;
  }

  Move ponderMove = NoMove;
  Move bestMove = iterativeDeepening(pos, searchMoves, ponderMove);
  sendOutput("info" + speedText(searchedNodes()) + "\n");

  if (searchLog.is_open()) {
    int64_t elapsed = elapsedMs();
    uint64_t nps = elapsed < 1 ? 0 : searchedNodes() * 1000 / uint64_t(elapsed);
    searchLog << "Nodes: " << searchedNodes() << "\nNodes/second: " << nps
              << "\nBest move: " << moveToSan(pos, bestMove);
    if (bestMove != NoMove) {
      PositionState st;
      pos.doMove(bestMove, st);
      searchLog << "\nPonder move: " << moveToSan(pos, ponderMove) << std::endl;
      pos.undoMove(bestMove);
    }
    searchLog.close();
  }

  parkSearchThreads();
  if (!isStopRequested() && (SearchLimits.ponder || SearchLimits.infinite)) waitAfterSearch();

  std::string text = "bestmove " + moveToUci(bestMove, chess960);
  if (ponderMove != NoMove) text += " ponder " + moveToUci(ponderMove, chess960);
  sendOutput(text + "\n");
  return !quitRequest;
}
