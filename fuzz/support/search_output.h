// What the output of one "go" must show, whatever the position.
#pragma once

#include <string>

#include "board/position.h"

// Empty when the output ends with one "bestmove" line naming a legal move
// of root (or "(none)" when root has none) and a legal ponder move after
// it, every principal variation printed is a legal line from root, and no
// node count printed passes the node limit by more than a few hundred.
std::string searchOutputProblem(const Position& root, const std::string& output, int nodeLimit);
