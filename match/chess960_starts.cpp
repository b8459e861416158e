#include "match/chess960_starts.h"

#include <numeric>
#include <random>

namespace {

// The two knights' places among the five squares left after the bishops
// and the queen, by the number's last digit.
constexpr int KnightPlaces[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                     {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};

// Puts `piece` on the `index`-th empty square of `rank`, counting from file a.
void placeOnEmpty(std::string& rank, int index, char piece) {
  for (char& square : rank)
    if (square == ' ' && index-- == 0) {
      square = piece;
      return;
    }
}

// std::mt19937_64's sequence is fixed by the standard, its distributions
// are not: draws are made here to stay the same everywhere.
uint64_t below(std::mt19937_64& random, uint64_t n) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(random()) * n) >> 64);
}

}  // namespace

std::string chess960BackRank(int number) {
  std::string rank(8, ' ');
  int n = number;
  rank[static_cast<size_t>(2 * (n % 4) + 1)] = 'B';  // b1, d1, f1, h1: light squares
  n /= 4;
  rank[static_cast<size_t>(2 * (n % 4))] = 'B';
  n /= 4;
  placeOnEmpty(rank, n % 6, 'Q');
  n /= 6;
  // The farther knight first, so that the nearer one's index counts the same squares.
  placeOnEmpty(rank, KnightPlaces[n][1], 'N');
  placeOnEmpty(rank, KnightPlaces[n][0], 'N');
  placeOnEmpty(rank, 0, 'R');
  placeOnEmpty(rank, 0, 'K');
  placeOnEmpty(rank, 0, 'R');
  return rank;
}

std::string chess960Fen(int white, int black, Color first) {
  const std::string ranks[2] = {chess960BackRank(white), chess960BackRank(black)};
  std::string blackRank = ranks[Black];
  for (char& c : blackRank) c = static_cast<char>(c - 'A' + 'a');

  // The king's file and each wing's rook file (0 short, 1 long) of a rank.
  struct Files {
    size_t king, rook[2];
  };
  auto filesOf = [](const std::string& rank) {
    return Files{rank.find('K'), {rank.rfind('R'), rank.find('R')}};
  };
  const Files files[2] = {filesOf(ranks[White]), filesOf(ranks[Black])};
  bool right[2][2] = {{true, true}, {true, true}};  // [colour][wing]
  const Color second = first ^ 1;
  for (int wing : {0, 1})
    right[second][wing] = files[second].king == files[first].king &&
                          files[second].rook[wing] == files[first].rook[wing];

  std::string castling;
  if (right[White][0]) castling += 'K';
  if (right[White][1]) castling += 'Q';
  if (right[Black][0]) castling += 'k';
  if (right[Black][1]) castling += 'q';
  return blackRank + "/pppppppp/8/8/8/8/PPPPPPPP/" + ranks[White] + " w " + (castling.empty() ? "-" : castling) +
         " - 0 1";
}

std::vector<std::string> drawChess960Starts(int chess960, int doubles, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::string> fens;
  // A shuffle of the 960, taken in turn: no start twice before all have come.
  std::vector<int> order(Chess960Count);
  std::iota(order.begin(), order.end(), 0);
  for (int i = 0; i < chess960; ++i) {
    int left = Chess960Count - i % Chess960Count;
    std::swap(order[static_cast<size_t>(left - 1)], order[below(random, static_cast<uint64_t>(left))]);
    int n = order[static_cast<size_t>(left - 1)];
    fens.push_back(chess960Fen(n, n));
  }
  for (int i = 0; i < doubles; ++i) {
    int white = static_cast<int>(below(random, Chess960Count));
    int black = static_cast<int>(below(random, Chess960Count));
    fens.push_back(chess960Fen(white, black, below(random, 2) ? Black : White));
  }
  return fens;
}
