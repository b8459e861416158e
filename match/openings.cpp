#include "match/openings.h"

#include <fstream>
#include <numeric>
#include <random>

#include "match/chess_game.h"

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
    if (!game.start(line) || game.outcome() != GameEnd::None) {
      error = path + ":" + std::to_string(lineNumber) + ": not a playable position: " + line;
      return false;
    }
    read.push_back(line);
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
    for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = (first + i) % count;
    return order;
  }
  std::iota(order.begin(), order.end(), 0);
  std::mt19937_64 random(*seed);
  for (int i = count - 1; i > 0; --i)
    std::swap(order[static_cast<size_t>(i)], order[random() % static_cast<uint64_t>(i + 1)]);
  return order;
}
