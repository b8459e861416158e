/*
 * Turns each usable line of the openings text into a six-field FEN, tries it on one ChessGame that
 * serves for every line, and hands the list over only when the whole file has passed. openingOrder
 * works apart from the text and yields only indices into such a list.
 */
#include "match/openings.h"

#include <fstream>
#include <numeric>
#include <random>
#include <sstream>

#include "match/chess_game.h"

namespace {

bool isCount(const std::string& w) {
  // Six digits at most, so a counter that passes fits an int.
  return !w.empty() && w.size() <= 6 && w.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string openingFen(const std::string& line) {
  std::istringstream in(line);
  std::string fields[6];
  int n = 0;
  while (n < 6 && in >> fields[n]) ++n;
  if (n < 4) return line;  // not a position: the board code will say so
  std::string fen = fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3];
  // Six words alone do not make a FEN: an EPD ending in "bm e4;" has six too, but "bm" is no
  // count, so it goes on below.
  if (n == 6 && isCount(fields[4]) && isCount(fields[5])) return fen + " " + fields[4] + " " + fields[5];
  // An EPD: operations "opcode operand ...;" follow the fourth field.
  size_t at = 0;
  // Each round skips blanks and one field, so `at` ends just after the fourth field, or at npos
  // when the line stops there.
  for (int i = 0; i < 4; ++i) at = line.find_first_of(" \t", line.find_first_not_of(" \t", at));
  std::string halfMoves = "0", fullMoves = "1";
  std::istringstream operations(at == std::string::npos ? "" : line.substr(at));
  for (std::string operation; std::getline(operations, operation, ';');) {
    std::istringstream words(operation);
    std::string code, operand;
    words >> code >> operand;
    if (code == "hmvc" && isCount(operand)) halfMoves = operand;
    // Full moves count from 1, so "fmvn 0" leaves the default.
    if (code == "fmvn" && isCount(operand) && operand != "0") fullMoves = operand;
  }
  return fen + " " + halfMoves + " " + fullMoves;
}

bool readOpenings(const std::string& path, std::vector<std::string>& fens, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the openings file " + path;
    return false;
  }
  ChessGame game;
  std::vector<std::string> read;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string fen = openingFen(line);
    // A position whose game is over before the first move is refused like an unreadable one.
    if (!game.start(fen) || game.outcome() != GameEnd::None) {
      error = path + ":" + std::to_string(lineNumber) + ": not a playable position: " + line;
      return false;
    }
    read.push_back(fen);
  }
  if (read.empty()) {
    error = "no positions in the openings file " + path;
    return false;
  }
  fens = std::move(read);
  return true;
}

std::vector<int> openingOrder(int count, int first, std::optional<uint64_t> seed) {
  std::vector<int> order(static_cast<size_t>(count));
  if (count == 0) return order;
  if (!seed) {
    // With count 5 and first 3 the order is 3, 4, 0, 1, 2.
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = (first + i) % count;
    return order;
  }
  std::iota(order.begin(), order.end(), 0);
  std::mt19937_64 random(*seed);
  // A Fisher-Yates shuffle written out, because std::shuffle leaves it to the library how the
  // draws are used.
  for (int i = count - 1; i > 0; --i)
    std::swap(order[static_cast<size_t>(i)], order[random() % static_cast<uint64_t>(i + 1)]);
  return order;
}
