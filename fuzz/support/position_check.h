// "position" commands with long move lists, mostly legal, with odd tokens
// among them.
//
// Byte 0 picks the start position (its low six bits); bit 7 sets it up in
// the other notation (a Chess960 start with UCI_Chess960 off, a standard one
// with it on), bit 6 leaves out the word "moves". Every further byte adds a
// token to the move list:
//   0x00-0xbf  the text of a legal move, the byte modulo their number;
//   0xc0-0xff  a token of the kind the low four bits name (odd texts of a
//              legal move, illegal moves, words, raw bytes), after a
//              separator the next two bits choose; most kinds take the next
//              byte as the move or character they use.
// The moves are chosen on the game the tokens so far would have played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the command leaves exactly the board, game ply, history and
// draw state that reading its words as the command loop must gives: the
// FEN words up to "moves", then every token that is the text of a legal
// move, up to the first that is not.
std::string checkPositionCommand(const uint8_t* data, size_t size);
