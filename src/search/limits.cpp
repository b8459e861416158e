/*
 * Turns the tokens after "go" into one set of limits for the side to move. Both sides' clocks and
 * increments are gathered by colour first, and the mover's pair is copied out once the loop ends,
 * even when an unreadable number ended it early.
 */
#include "search/limits.h"

#include <string>

#include "movegen/notation.h"

void parseGo(const Position& pos, std::istream& tokens, GoLimits& limits,
             SearchMoves& searchMoves) {
  limits = GoLimits{};
  int32_t clock[2] = {0, 0};
  int32_t inc[2] = {0, 0};
  int count = 0;
  std::string token;
  while (tokens >> token) {
    int32_t* target = nullptr;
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
    else if (token == "movetime")
      target = &limits.moveTime;
    else if (token == "searchmoves") {
      // Takes every token left, so no limit is read after this word. Moves past MaxMoves - 1 are
      // dropped, keeping a slot for the closing NoMove.
      while (tokens >> token)
        if (count < MaxMoves - 1) searchMoves.moves[count++] = moveFromUci(pos, token);
    }
    if (target) {
      int32_t value;
      if (!(tokens >> value)) break;
      *target = value;
    }
  }
  searchMoves.moves[count] = NoMove;
  limits.time = clock[pos.sideToMove()];
  limits.increment = inc[pos.sideToMove()];
}
