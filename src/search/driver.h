// The search driver: book, options and tables at the start of a search,
// every worker's iterative deepening with aspiration windows over its root
// moves, the "info" lines, the decision to stop, the choice among the
// workers' results, and "bestmove".
#pragma once

#include <optional>
#include <string>

#include "board/position.h"
#include "search/limits.h"
#include "search/search_listener.h"
#include "search/search_options.h"
#include "search/search_state.h"
#include "search/searcher.h"

// From the command loop, between searches: sets the search of `root` up and
// wakes the main worker, which answers with "bestmove" through the
// listener; returns at once. `root` must stay unchanged until then. With
// waitsForStop, a ponder or infinite search that ends by itself waits for
// "stop" or "ponderhit" (Searcher::stop, ponderhit) before it answers.
// stopAtFirstPoll: SearchState::stopAtFirstPoll.
void startSearch(Searcher& searcher, SearchListener& listener, const Position& root,
                 const GoLimits& limits, const SearchMoves& searchMoves,
                 const SearchOptions& options, bool waitsForStop, bool stopAtFirstPoll = false);
// A worker's part of the search startSearch set up: the main worker's
// whole search, or a helper's search until the main worker stops it.
void workerSearch(ThreadSlot& th);
// After the main worker's part, once its slot can take the next search:
// the search is over (Searcher::searching, waitForBestMove).
void endSearch(Searcher& searcher);

std::string infoLine(const Searcher& searcher, const RootMoveInfo& rm, int depth, Value alpha,
                     Value beta, int index);
std::string scoreText(Value v);
// " nodes N nps P time T", with " hashfull H" before the time when given.
std::string speedText(const SearchState& search, uint64_t nodes,
                      std::optional<int> hashfull = std::nullopt);
