// Opening positions of a match: a file of FEN lines and the order in
// which the games take them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One FEN a line; empty lines and lines starting with '#' are skipped.
// Every position must be one the board code accepts and in which the side
// to move has a move. False, with `error` set and `fens` untouched,
// otherwise.
bool readOpenings(const std::string& path, std::vector<std::string>& fens, std::string& error);

// Indices of `count` openings in playing order: from `first` on, wrapping
// around, or a shuffle drawn from `seed` when one is given. The shuffle
// draws from std::mt19937_64, whose sequence the standard fixes, so a seed
// gives the same order with every compiler and library.
std::vector<int> openingOrder(int count, int first, std::optional<uint64_t> seed);
