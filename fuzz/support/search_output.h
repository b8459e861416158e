// What the output of one "go" must show, whatever the position.
#pragma once

#include <string>

#include "board/position.h"

// Empty when the output ends with one "bestmove" line naming a legal move
// of root (or "(none)" when root has none) and a legal ponder move after
// it, and every principal variation printed is a legal line from root.
std::string searchOutputProblem(const Position& root, const std::string& output);
