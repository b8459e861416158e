/*
 * Reads the words of a "go" line a second time, independently of parseGo, and compares the two
 * readings. The limits parseGo produced then go through the time planning, where the budget is
 * held against the clock left after the move overhead. Each check hands back a text that is empty
 * on success and otherwise describes a problem. The budget check also runs on a few fixed clocks,
 * for callers that bring their own option table.
 */
#include "support/go_check.h"

#include <cctype>
#include <climits>
#include <sstream>

#include "movegen/notation.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "search/time.h"
#include "shell/options.h"
#include "support/start_positions.h"

namespace {

// Reads the text as an input stream of words and numbers does.
class WordReader {
 public:
  // Only a reference is kept, so the text must outlive the reader.
  explicit WordReader(const std::string& text) : text_(text) {}

  bool word(std::string& w) {
    skipSpace();
    w.clear();
    while (i_ < text_.size() && !isSpace(text_[i_])) w += text_[i_++];
    return !w.empty();
  }

  // A word of an optional sign and decimal digits, saturating at the ends
  // of 64 bits; false when the word is anything else.
  bool number(int64_t& value) {
    std::string w;
    // The word is consumed even when it turns out not to be a number.
    if (!word(w)) return false;
    size_t i = w[0] == '+' || w[0] == '-' ? 1 : 0;
    if (i == w.size()) return false;
    // The negative side reaches one further than the positive, so the limit on the magnitude
    // depends on the sign.
    const uint64_t most = w[0] == '-' ? uint64_t(1) << 63 : uint64_t(INT64_MAX);
    uint64_t v = 0;
    for (; i < w.size(); ++i) {
      if (w[i] < '0' || w[i] > '9') return false;
      const uint64_t digit = uint64_t(w[i] - '0');
      // The test comes before the multiplication, so nothing wraps. For a positive number, v =
      // 922337203685477580 followed by 7 gives exactly INT64_MAX, while a following 8 saturates.
      // Once v equals the limit, every further digit leaves it there.
      v = v > (most - digit) / 10 ? most : v * 10 + digit;
    }
    // A magnitude of 2^63 does not fit in int64_t, so it maps to INT64_MIN directly instead of
    // being negated.
    value = w[0] == '-' ? (v == uint64_t(1) << 63 ? INT64_MIN : -int64_t(v)) : int64_t(v);
    return true;
  }

 private:
  static bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)); }
  void skipSpace() {
    while (i_ < text_.size() && isSpace(text_[i_])) ++i_;
  }
  const std::string& text_;
  size_t i_ = 0;
};

// Both sides' clocks are collected first, and the side to move selects one pair at the end. A
// repeated keyword overwrites its earlier number.
void readGoWords(const Position& pos, const std::string& text, GoLimits& limits, SearchMoves& moves) {
  limits = GoLimits{};
  int64_t clock[2] = {0, 0}, increment[2] = {0, 0};
  int count = 0;
  WordReader in(text);
  std::string w;
  while (in.word(w)) {
    int64_t* target = w == "wtime"       ? &clock[White]
                      : w == "btime"     ? &clock[Black]
                      : w == "winc"      ? &increment[White]
                      : w == "binc"      ? &increment[Black]
                      : w == "movestogo" ? &limits.movesToGo
                      : w == "depth"     ? &limits.maxDepth
                      : w == "nodes"     ? &limits.maxNodes
                      : w == "softnodes" ? &limits.softNodes
                      : w == "movetime"  ? &limits.moveTime
                                         : nullptr;
    if (w == "infinite") limits.infinite = true;
    if (w == "ponder") limits.ponder = true;
    if (w == "searchmoves")
      while (in.word(w))
        if (count < MaxMoves - 1) {
          // A word matching no legal move still takes a slot, as NoMove. Words past MaxMoves - 1
          // are read but dropped, which leaves room for the closing NoMove.
          Move found = NoMove;
          for (const ScoredMove& sm : LegalMoves(pos))
            if (found == NoMove && moveToUci(sm.move, pos.chess960()) == w) found = sm.move;
          moves.moves[count++] = found;
        }
    // A failed number leaves its field unchanged and ends the reading, so "depth x nodes 5" sets
    // neither limit.
    if (target && !in.number(*target)) break;
  }
  moves.moves[count] = NoMove;
  limits.time = clock[pos.sideToMove()];
  limits.increment = increment[pos.sideToMove()];
}

std::string limitsText(const GoLimits& l) {
  std::ostringstream out;
  out << "time " << l.time << " increment " << l.increment << " movestogo " << l.movesToGo
      << " movetime " << l.moveTime << " depth " << l.maxDepth << " nodes " << l.maxNodes
      << " softnodes " << l.softNodes << " infinite " << l.infinite << " ponder " << l.ponder;
  return out.str();
}

std::string budgetProblem(const OptionTable& table, const GoLimits& limits, int gamePly) {
  const TimeOptions options = readSearchOptions(table).time;
  GoLimits planned = limits;
  // The overhead comes off a copy, so the caller's limits stay as read and the checks below use
  // the reduced clock.
  takeMoveOverhead(planned, options.moveOverhead);
  TimeBudget budget;
  budget.startBudget(planned, gamePly, options);
  // Changed best moves and a falling score are fed in so that the checks see a rescaled budget,
  // not just the initial one.
  IterationSignals unsettled;
  unsettled.bestMoveChanges = 3;
  unsettled.scoreDrop = 50;
  budget.rescale(unsettled);
  std::string problem;
  if (budget.optimum > budget.maximum) problem = "an optimum above the maximum";
  // A clock below zero is meaningless; the search then stops at once.
  if (planned.time > 0 && (budget.optimum < 0 || budget.maximum > planned.time))
    problem = "a budget outside the clock";
  if (planned.time > 0 && budget.targetTime() < budget.optimum) problem = "a target below the optimum";
  if (problem.empty()) return "";
  return problem + " (optimum " + std::to_string(budget.optimum) + ", maximum " +
         std::to_string(budget.maximum) + ") for " + limitsText(planned) + " at ply " +
         std::to_string(gamePly);
}

}  // namespace

std::string checkBudgets(const OptionTable& options, int gamePly) {
  // The largest values test whether the planning arithmetic stays in range.
  const GoLimits clocks[] = {
      {1, 0, 0, 0, 0, 0, false, false},
      {60000, 1000, 40, 0, 0, 0, false, false},
      {INT32_MAX, INT32_MAX, 0, 0, 0, 0, false, false},
      {INT64_MAX, INT64_MAX, INT64_MAX, 0, 0, 0, false, false},
  };
  for (const GoLimits& l : clocks) {
    std::string problem = budgetProblem(options, l, gamePly);
    if (!problem.empty()) return problem;
  }
  return "";
}

std::string checkGo(const uint8_t* data, size_t size) {
  if (size < 1) return "";
  // The sixteen values of the low four bits each select a different start.
  const FuzzStart& start = fuzzStart(data[0] & 15);
  Position pos;
  pos.setFromFen(start.fen, start.chess960);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  GoLimits limits, expected;
  SearchMoves moves, expectedMoves;
  std::istringstream tokens(text);
  parseGo(pos, tokens, limits, moves);
  readGoWords(pos, text, expected, expectedMoves);
  if (limitsText(limits) != limitsText(expected))
    return "go" + text + ": read as " + limitsText(limits) + ", not " + limitsText(expected);
  for (int i = 0; i < MaxMoves; ++i)
    if (moves.moves[i] != expectedMoves.moves[i])
      return "go" + text + ": search move " + std::to_string(i) + " read as " +
             moveToUci(moves.moves[i], pos.chess960()) + ", not " +
             moveToUci(expectedMoves.moves[i], pos.chess960());

  // Each high bit changes the defaults independently: 0x35 picks start 5, turns pondering off and
  // sets the overhead to 5000.
  OptionTable options;
  if (data[0] & 0x10) options["Ponder"].setValue("false");
  if (data[0] & 0x20) options["Move Overhead"].setValue("5000");
  if (data[0] & 0x40) options["Minimum Thinking Time"].setValue("5000");
  if (data[0] & 0x80) {
    options["Emergency Base Time"].setValue("30000");
    options["Emergency Move Time"].setValue("5000");
    options["Emergency Move Horizon"].setValue("50");
  }
  std::string problem = budgetProblem(options, limits, pos.gamePly());
  return problem.empty() ? "" : "go" + text + ": " + problem;
}
