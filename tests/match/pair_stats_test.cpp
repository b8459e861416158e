// Elo, its interval, LOS and the SPRT's log-likelihood ratio, checked
// against figures worked out by hand from the formulas:
//   s = sum n_i x_i / N with x_i = 0, 0.25, 0.5, 0.75, 1 the pair scores,
//   var = sum n_i (x_i - s)^2 / N, Elo(s) = -400 log10(1/s - 1),
//   interval Elo(s -+ 1.96 sqrt(var / N)), LOS = Phi((s - 0.5) / sqrt(var / N)),
//   nElo = 800 / ln 10 (s - 0.5) / (sqrt 2 sqrt var).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "match/sprt.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

Pentanomial counts(int64_t ll, int64_t ld, int64_t dd, int64_t wd, int64_t ww) {
  Pentanomial p;
  p.counts = {ll, ld, dd, wd, ww};
  return p;
}

void expectFigure(double actual, double expected, double tolerance, const char* what) {
  if (std::isinf(expected))
    EXPECT_EQ(actual, expected) << what;
  else
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

}  // namespace

TEST(MatchStats, EloIntervalAndLosFromPairs) {
  struct Case {
    const char* name;
    Pentanomial pairs;
    double score, variance, elo, low, high, los, normalizedElo;
  } cases[] = {
      // Symmetric: s = 0.5, var = (2 * 0.25 + 4 * 0.0625) / 10 = 0.075.
      {"symmetric", counts(1, 2, 4, 2, 1), 0.5, 0.075, 0, -122.818424, 122.818424, 0.5, 0},
      // s = (0.25 + 1.5 + 3 + 2) / 10 = 0.675, var = 0.050625.
      {"ahead", counts(0, 1, 3, 4, 2), 0.675, 0.050625, 126.968165, 24.741711, 256.965850, 0.99304442,
       191.079823},
      // A sample the size of a short test: s = 219.5 / 432.
      {"short test", counts(10, 100, 200, 110, 12), 0.5081018519, 0.0430477859, 5.630236, -7.966863,
       19.244611, 0.79149408, 9.593304},
      // Only WW and LL: s = 0.7, var = 0.21; the upper end is near a score of 1.
      {"wins and losses", counts(3, 0, 0, 0, 7), 0.7, 0.21, 147.190714, -58.946230, 715.834561, 0.91622686,
       107.220949},
      // The edges: every pair alike leaves no spread, so the interval is a
      // point and the LOS certain; all won is an infinite Elo.
      {"all draws", counts(0, 0, 6, 0, 0), 0.5, 0, 0, 0, 0, 0.5, 0},
      {"all won", counts(0, 0, 0, 0, 4), 1, 0, Inf, Inf, Inf, 1, Inf},
      {"all lost", counts(4, 0, 0, 0, 0), 0, 0, -Inf, -Inf, -Inf, 0, -Inf},
      {"one pair", counts(0, 0, 0, 1, 0), 0.75, 0, 190.848502, 190.848502, 190.848502, 1, Inf},
      {"no games", counts(0, 0, 0, 0, 0), 0.5, 0, 0, -Inf, Inf, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EloEstimate e = estimateElo(c.pairs);
    EXPECT_EQ(e.pairs, c.pairs.pairs());
    expectFigure(e.score, c.score, 1e-9, "score");
    expectFigure(e.variance, c.variance, 1e-9, "variance");
    expectFigure(e.elo, c.elo, 1e-5, "elo");
    expectFigure(e.low, c.low, 1e-5, "low");
    expectFigure(e.high, c.high, 1e-5, "high");
    expectFigure(e.los, c.los, 1e-7, "los");
    expectFigure(e.normalizedElo, c.normalizedElo, 1e-5, "normalized elo");
  }
}

TEST(MatchStats, EloTextsAndScores) {
  EXPECT_EQ(eloText(17.44), "+17.4");
  EXPECT_EQ(eloText(-3), "-3.0");
  EXPECT_EQ(eloText(-0.04), "+0.0");
  EXPECT_EQ(eloText(Inf), "+inf");
  EXPECT_EQ(eloText(-Inf), "-inf");
  EXPECT_NEAR(scoreFromElo(400 * std::log10(3.0)), 0.75, 1e-12);
  EXPECT_NEAR(eloFromScore(scoreFromElo(-123.4)), -123.4, 1e-9);
}

TEST(MatchStats, PairPointsFillTheirCells) {
  Pentanomial p;
  for (double points : {0.0, 0.5, 1.0, 1.0, 1.5, 2.0, 2.0, 2.0}) p.add(points);
  EXPECT_EQ(p.counts, (std::array<int64_t, 5>{1, 1, 2, 1, 3}));
  EXPECT_EQ(p.pairs(), 8);
}

TEST(MatchSprt, BoundsAndDecisions) {
  SprtSettings s;  // alpha = beta = 0.05: log(0.05 / 0.95) = -2.944439
  EXPECT_NEAR(s.lowerBound(), -2.944439, 1e-6);
  EXPECT_NEAR(s.upperBound(), 2.944439, 1e-6);
  s.alpha = 0.1;  // log(0.05 / 0.9) = -2.890372, log(0.95 / 0.1) = 2.251292
  EXPECT_NEAR(s.lowerBound(), -2.890372, 1e-6);
  EXPECT_NEAR(s.upperBound(), 2.251292, 1e-6);
  EXPECT_EQ(sprtDecision(2.26, s), SprtDecision::AcceptH1);
  EXPECT_EQ(sprtDecision(0, s), SprtDecision::None);
  EXPECT_EQ(sprtDecision(-2.9, s), SprtDecision::AcceptH0);
}

TEST(MatchSprt, LogLikelihoodRatio) {
  // Only LD and WD seen: the most likely distribution of mean s' on those
  // two scores is P(WD) = (s' - 0.25) / 0.5, so elo0 = 0 (s0 = 0.5) and
  // elo1 = 400 log10 1.5 (s1 = 0.6) give P(WD) 0.5 and 0.7, and
  // LLR = 3 ln(0.3 / 0.5) + 5 ln(0.7 / 0.5) = 0.149884; the small count
  // the three empty cells get moves it by less than 0.001.
  EXPECT_NEAR(sprtLlr(counts(0, 3, 0, 5, 0), 0, 400 * std::log10(1.5)), 3 * std::log(0.6) + 5 * std::log(1.4),
              1e-3);

  // For small Elo differences the ratio approaches the normal
  // approximation N (s1 - s0)(2s - s0 - s1) / (2 var), worked out from the
  // figures of the "short test" case above.
  struct Case {
    Pentanomial pairs;
    double elo0, elo1, normal;
  } cases[] = {
      {counts(10, 100, 200, 110, 12), 0, 5, 0.325235},
      {counts(10, 100, 200, 110, 12), 0, 10, 0.131135},
      {counts(100, 1000, 2000, 1100, 120), -2, 3, 5.330695},
  };
  for (const Case& c : cases) {
    double llr = sprtLlr(c.pairs, c.elo0, c.elo1);
    EXPECT_NEAR(llr, c.normal, 0.01 * std::fabs(c.normal)) << c.elo0 << " " << c.elo1;
  }
  // H0 and H1 swapped: the same evidence, the other way round.
  EXPECT_NEAR(sprtLlr(counts(10, 100, 200, 110, 12), 5, 0), -sprtLlr(counts(10, 100, 200, 110, 12), 0, 5),
              1e-9);
}

TEST(MatchSprt, EdgesStayFiniteAndPointTheRightWay) {
  EXPECT_EQ(sprtLlr(counts(0, 0, 0, 0, 0), 0, 5), 0);
  struct Case {
    const char* name;
    Pentanomial pairs;
    int sign;  // of the ratio for elo0 = 0, elo1 = 5
  } cases[] = {
      {"all draws", counts(0, 0, 30, 0, 0), -1},
      {"all won", counts(0, 0, 0, 0, 30), 1},
      {"all lost", counts(30, 0, 0, 0, 0), -1},
      {"one pair won", counts(0, 0, 0, 0, 1), 1},
      {"one pair half won", counts(0, 0, 0, 1, 0), 1},
  };
  for (const Case& c : cases) {
    double llr = sprtLlr(c.pairs, 0, 5);
    EXPECT_TRUE(std::isfinite(llr)) << c.name;
    EXPECT_EQ(llr > 0 ? 1 : -1, c.sign) << c.name << ": " << llr;
  }
  // More of the same evidence weighs more.
  EXPECT_LT(sprtLlr(counts(0, 0, 300, 0, 0), 0, 5), sprtLlr(counts(0, 0, 30, 0, 0), 0, 5));
}
