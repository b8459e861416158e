// Start positions of Chess960: the 960 back ranks in their usual numbering,
// and starts drawn from a seed for Chess960 games (both sides alike) and
// double-Chess960 games (each side's back rank drawn on its own).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

constexpr int Chess960Count = 960;
constexpr int StandardChess960Number = 518;  // RNBQKBNR

// The back rank of start `number` (0..959), files a to h in upper case:
// bishops on squares of both colours, the king between the rooks.
std::string chess960BackRank(int number);

// The position with White's back rank `white` and Black's `black`, the
// pawns in front of them, White to move, as a FEN whose castling field
// uses X-FEN's letters (each rook is the outermost on its side of its
// king). The board keeps one king file and one rook file a wing for both
// colours, so when the two ranks differ `first` keeps all its rights and
// the other colour only those whose king and rook share those files; an
// engine would otherwise castle where the game's board cannot.
std::string chess960Fen(int white, int black, Color first = White);

// `chess960` starts of Chess960, none twice among any 960 in a row, and
// then `doubles` of double Chess960, drawn from `seed` (the same seed gives
// the same starts everywhere).
std::vector<std::string> drawChess960Starts(int chess960, int doubles, uint64_t seed);
