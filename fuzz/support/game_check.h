// Whole legal games from fuzz input, sent to the engine as one
// "position ... moves" command and searched.
//
// Byte 0 picks the start position. Byte 1 sets the search: its low three
// bits the node limit (100 to 12800 nodes with one thread, 200 to 25600
// with several), its high four bits the thread count (2 to 4) when several
// threads are asked for. Every further byte plays:
//   0x00-0x7f  a legal move: the byte modulo the number of legal moves;
//   0x80-0xef  a reversible move, (byte - 0x80) modulo their number, or any
//              legal move when none is reversible;
//   0xf0-0xff  a shuffle of 4 to 64 plies in which each side takes its own
//              previous move back whenever it can, raising the fifty-move
//              counter and repeating positions.
// The game ends at mate or stalemate, at the end of the input, or after
// MaxGamePlies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the engine reaches the game's board, searches it within the
// node limit to a legal best move, keeps the board and holds the whole
// history behind it, and its draw test agrees with the game's.
std::string checkGame(const uint8_t* data, size_t size, bool severalThreads);
