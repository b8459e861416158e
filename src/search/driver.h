// The search driver: book, options and tables at the start of a search,
// iterative deepening with aspiration windows over the root moves, the
// "info" lines, the decision to stop, and "bestmove".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/position.h"
#include "search/limits.h"
#include "search/plystate.h"

struct RootMoveInfo {
  uint64_t nodes = 0;
  int32_t score = -ValueInfinite;
  Move pv[MaxPly + 7] = {NoMove};
};

extern std::vector<RootMoveInfo> RootMoveList;

// Answers with "bestmove" itself; false when the program is to end.
bool startSearch(Position& pos, const GoLimits& limits, const SearchMoves& searchMoves);
Move iterativeDeepening(Position& pos, const SearchMoves& searchMoves, Move& ponder);
Value searchRoot(Position& pos, PlyState* ss, Value alpha, Value beta, Depth depth);

std::string infoLine(const RootMoveInfo& rm, int depth, Value alpha, Value beta, int index);
std::string scoreText(Value v);
// " nodes N nps P time T", with " hashfull H" before the time when given.
std::string speedText(uint64_t nodes, std::optional<int> hashfull = std::nullopt);
