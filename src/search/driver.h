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
#include "search/search_options.h"
#include "search/search_listener.h"
#include "search/search_state.h"
#include "search/searcher.h"

// Searches pos and answers with "bestmove", both through the listener,
// which the search polls while it runs. options.clearHash is set back to
// false once the table has been cleared (a book move leaves it for the next
// search).
void startSearch(Searcher& searcher, SearchListener& listener, Position& pos,
                 const GoLimits& limits, const SearchMoves& searchMoves, SearchOptions& options);
Move iterativeDeepening(Searcher& searcher, Position& pos, const SearchMoves& searchMoves,
                        Move& ponder);
Value searchRoot(Searcher& searcher, Position& pos, PlyState* ss, Value alpha, Value beta,
                 Depth depth);

std::string infoLine(const Searcher& searcher, const RootMoveInfo& rm, int depth, Value alpha,
                     Value beta, int index);
std::string scoreText(Value v);
// " nodes N nps P time T", with " hashfull H" before the time when given.
std::string speedText(const SearchState& search, uint64_t nodes,
                      std::optional<int> hashfull = std::nullopt);
