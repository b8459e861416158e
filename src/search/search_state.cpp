/*
 * Defines a program-wide SearchState, separate from the one inside each Searcher.
 */
#include "search/search_state.h"

SearchState Search;
