// Opening positions of a match: a file of FEN or EPD lines and the order
// in which the games take them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The FEN of an opening line: a FEN's six fields as they are, or an EPD's
// first four with the move counters of its "hmvc" and "fmvn" opcodes
// (0 and 1 without them). Only the form is read, not the position.
std::string openingFen(const std::string& line);

// One position a line, FEN or EPD; empty lines and lines starting with '#'
// are skipped. Every position must be one the board code accepts and in
// which the side to move has a move. `fens` receives them as FEN. False,
// with `error` set and `fens` untouched, otherwise.
bool readOpenings(const std::string& path, std::vector<std::string>& fens, std::string& error);

// Indices of `count` openings in playing order: from `first` on, wrapping
// around, or a shuffle drawn from `seed` when one is given. The shuffle
// draws from std::mt19937_64, whose sequence the standard fixes, so a seed
// gives the same order with every compiler and library.
std::vector<int> openingOrder(int count, int first, std::optional<uint64_t> seed);
