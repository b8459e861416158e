// The "genfens" command: opening positions for a testing framework to
// start its games from, made from a seed so that every worker given the
// same seed plays the same openings.
//
//   genfens N seed S book <None|path> [anything else, ignored]
//
// Each position is a few random legal plies from the start position (8 or
// 9) or from a random line of an EPD/FEN book (2 or 3). A position is kept
// when the side to move has a legal move and is not in check, it differs
// from every position kept before, and a short search of its own scores it
// within GenfensMaxScore of equal. Answers N lines "info string genfens
// <FEN>", the FEN with both clocks, or one line "info string genfens: ..."
// that says what was wrong: bad arguments, a book that cannot be read or
// holds no playable line, or (after the positions it did find) a book too
// small to give N different ones.
#pragma once

#include <istream>

class Engine;

// Centipawns either way, for the side to move: past it the game is
// decided before it starts (a piece hangs, or has gone).
inline constexpr int GenfensMaxScore = 400;
// The depth of the search that judges a position: a few thousand nodes.
inline constexpr int GenfensDepth = 6;

// Reads the rest of the command line and answers through engine.send. The
// engine's game, options and search tables are left as they were: the
// judging search runs on an engine of its own with the default options.
void genfensCommand(Engine& engine, std::istream& args);
