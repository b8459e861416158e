// The strength figures of a match, from its pairs of games: each opening is
// played twice with colours swapped, and the two results of a pair are not
// independent (an opening that favours one side favours it in both games),
// so the error bars come from the spread of pair scores, not of games.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Pairs by engine 1's points in the pair: 0 (LL), 0.5 (LD), 1 (DD or WL),
// 1.5 (WD), 2 (WW).
struct Pentanomial {
  std::array<int64_t, 5> counts{};

  int64_t pairs() const;
  // `points` is engine 1's points in the two games, 0 to 2 in halves.
  void add(double points);
  // The pair score of each cell, in points a game: 0, 0.25, ... 1.
  static constexpr double cellScore(int i) { return i * 0.25; }
};

// Logistic Elo. Infinite values stand for a score of 0 or 1 (all lost or
// all won); no NaN is ever stored.
struct EloEstimate {
  int64_t pairs = 0;
  double score = 0.5;     // mean points a game
  double variance = 0;    // of the pair score, over the pairs (divided by N)
  double elo = 0;
  double low = 0, high = 0;  // the 95 % interval; -inf, +inf with no pairs
  double los = 0.5;          // likelihood of superiority of engine 1
  // (s - 0.5) / sigma in Elo-like units: 800 / ln 10 times the score
  // excess over the standard deviation of one game, taken as sqrt(2) times
  // that of the pair score (a pair averages two games).
  double normalizedElo = 0;
};

// -400 log10(1/s - 1); -inf at 0, +inf at 1.
double eloFromScore(double score);
double scoreFromElo(double elo);
double normalCdf(double x);
EloEstimate estimateElo(const Pentanomial& pairs);

// "+17.4", "-3.0", "+inf", "-inf".
std::string eloText(double elo, int decimals = 1);
