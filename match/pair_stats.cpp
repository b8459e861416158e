/*
 * Computes the strength figures of a match from the counts of its five pair scores. estimateElo
 * takes the mean and variance of the pair score, sets the 95 % interval on the score scale and
 * only then maps its ends to Elo, so the Elo interval need not be symmetric about the estimate.
 */
#include "match/pair_stats.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double Z95 = 1.959963984540054;  // two-sided 95 % quantile of the normal law

}  // namespace

int64_t Pentanomial::pairs() const {
  int64_t n = 0;
  for (int64_t c : counts) n += c;
  return n;
}

void Pentanomial::add(double points) {
  // Half points become the index, 1.5 points giving cell 3; the clamp below keeps other values
  // inside the array.
  int cell = static_cast<int>(std::lround(points * 2));
  ++counts[static_cast<size_t>(cell < 0 ? 0 : cell > 4 ? 4 : cell)];
}

double eloFromScore(double score) {
  if (score <= 0) return -Infinity;
  if (score >= 1) return Infinity;
  // A score of 0.75 gives -400 log10(1/3), about +191.
  return -400 * std::log10(1 / score - 1);
}

double scoreFromElo(double elo) { return 1 / (1 + std::pow(10.0, -elo / 400)); }

// erfc keeps its precision far down the lower tail, where 1 + erf would cancel to nothing.
double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

EloEstimate estimateElo(const Pentanomial& pairs) {
  EloEstimate e;
  e.pairs = pairs.pairs();
  // Returns before the divisions by n.
  if (e.pairs == 0) {
    e.low = -Infinity;
    e.high = Infinity;
    return e;
  }
  double n = static_cast<double>(e.pairs);
  double sum = 0;
  for (int i = 0; i < 5; ++i) sum += static_cast<double>(pairs.counts[static_cast<size_t>(i)]) * Pentanomial::cellScore(i);
  e.score = sum / n;
  double var = 0;
  for (int i = 0; i < 5; ++i) {
    double d = Pentanomial::cellScore(i) - e.score;
    var += static_cast<double>(pairs.counts[static_cast<size_t>(i)]) * d * d;
  }
  e.variance = var / n;
  e.elo = eloFromScore(e.score);
  double stderrMean = std::sqrt(e.variance / n);
  // An end of the interval at or beyond 0 or 1 comes back infinite.
  e.low = eloFromScore(e.score - Z95 * stderrMean);
  e.high = eloFromScore(e.score + Z95 * stderrMean);
  double excess = e.score - 0.5;
  // Every pair alike: the excess is certain, whatever its size.
  if (e.variance <= 0) {
    e.los = excess > 0 ? 1 : excess < 0 ? 0 : 0.5;
    e.normalizedElo = excess > 0 ? Infinity : excess < 0 ? -Infinity : 0;
  } else {
    e.los = normalCdf(excess / stderrMean);
    // An excess of 0.05 with a variance of 0.04 gives 347.4 * 0.05 / (1.414 * 0.2), about 61.
    e.normalizedElo = 800 / std::log(10.0) * excess / (std::sqrt(2.0) * std::sqrt(e.variance));
  }
  return e;
}

std::string eloText(double elo, int decimals) {
  if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
  // No "-0.0" for a figure that rounds to nothing.
  if (std::fabs(elo) < 0.5 * std::pow(10.0, -decimals)) elo = 0;
  char text[32];
  std::snprintf(text, sizeof text, "%+.*f", decimals, elo);
  return text;
}
