/*
 * Turns the words of a "go" line into limits and a root-move list. For a numeric keyword parseGo
 * picks the target field, and readGoNumber fills it from the next word. A failed read leaves the
 * target unchanged and ends the loop, but the list is still terminated and the clock still chosen.
 */
#include "search/limits.h"

#include <string>

#include "movegen/notation.h"

bool readGoNumber(const std::string& word, int64_t& value) {
  size_t i = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) ++i;
  if (i == word.size()) return false;
  // Counted as a negative magnitude, which reaches INT64_MIN.
  int64_t v = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    const int digit = word[i] - '0';
    // Tested before multiplying, because signed overflow is undefined. From -922337203685477580,
    // digit 8 reaches INT64_MIN exactly and 9 saturates.
    v = v < (INT64_MIN + digit) / 10 ? INT64_MIN : v * 10 - digit;
  }
  value = negative ? v : v == INT64_MIN ? INT64_MAX : -v;
  return true;
}

void parseGo(const Position& pos, std::istream& tokens, GoLimits& limits,
             SearchMoves& searchMoves) {
  limits = GoLimits{};
  int64_t clock[2] = {0, 0};
  int64_t inc[2] = {0, 0};
  int count = 0;
  std::string token;
  while (tokens >> token) {
    int64_t* target = nullptr;
    if (token == "infinite")
      limits.infinite = true;
    else if (token == "ponder")
      limits.ponder = true;
    else if (token == "wtime")
      target = &clock[White];
    else if (token == "btime")
      target = &clock[Black];
    else if (token == "winc")
      target = &inc[White];
    else if (token == "binc")
      target = &inc[Black];
    else if (token == "movestogo")
      target = &limits.movesToGo;
    else if (token == "depth")
      target = &limits.maxDepth;
    else if (token == "nodes")
      target = &limits.maxNodes;
    else if (token == "softnodes")
      target = &limits.softNodes;
    else if (token == "movetime")
      target = &limits.moveTime;
    else if (token == "searchmoves") {
      // Consumes the rest of the line, so keywords must come before it; moves beyond the cap are
      // dropped to leave room for NoMove.
      while (tokens >> token)
        if (count < MaxMoves - 1) searchMoves.moves[count++] = moveFromUci(pos, token);
    }
    if (target) {
      if (!(tokens >> token) || !readGoNumber(token, *target)) break;
    }
  }
  searchMoves.moves[count] = NoMove;
  // Chosen after the loop, since the clocks may come in either order.
  limits.time = clock[pos.sideToMove()];
  limits.increment = inc[pos.sideToMove()];
}
