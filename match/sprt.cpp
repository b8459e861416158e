#include "match/sprt.h"

#include <cmath>

namespace {

// A count given to every empty cell. Without it a hypothesis outside the
// range of the pair results seen (all pairs drawn, say) has likelihood zero
// and the ratio is infinite; given only when needed, the ratio would jump
// when a first pair fills a cell, as the prior is then taken away.
constexpr double EmptyCellPrior = 1e-3;

// The log-likelihood, less that of the observed frequencies p (all
// positive), of the distribution closest to them (most likely) whose mean
// is s, 0 < s < 1. Lagrange gives q_i = p_i / (1 + mu (x_i - s)), with mu
// the root of sum p_i (x_i - s) / (1 + mu (x_i - s)) = 0; the sum falls
// strictly as mu grows, and every q_i stays positive for mu between
// -1 / (1 - s) and 1 / s, where the root lies.
double fittedLogLikelihood(const double p[5], double s) {
  double lo = -1 / (1 - s), hi = 1 / s;
  for (int iteration = 0; iteration < 200; ++iteration) {
    double mu = (lo + hi) / 2;
    if (mu <= lo || mu >= hi) break;  // as close as doubles go
    double f = 0;
    for (int i = 0; i < 5; ++i) {
      double d = Pentanomial::cellScore(i) - s;
      f += p[i] * d / (1 + mu * d);
    }
    (f > 0 ? lo : hi) = mu;
  }
  double mu = (lo + hi) / 2, sum = 0;
  for (int i = 0; i < 5; ++i) sum -= p[i] * std::log1p(mu * (Pentanomial::cellScore(i) - s));
  return sum;
}

}  // namespace

double SprtSettings::lowerBound() const { return std::log(beta / (1 - alpha)); }
double SprtSettings::upperBound() const { return std::log((1 - beta) / alpha); }

const char* sprtDecisionText(SprtDecision d) {
  return d == SprtDecision::AcceptH0 ? "H0 accepted" : d == SprtDecision::AcceptH1 ? "H1 accepted" : "no decision";
}

// The GSPRT on the pentanomial frequencies, by maximum likelihood (not the
// normal approximation N (s1 - s0)(2s - s0 - s1) / (2 var), which it
// approaches for small Elo differences): each hypothesis is fitted to the
// counts under the constraint of its mean score, and the ratio is that of
// the two fitted likelihoods.
double sprtLlr(const Pentanomial& pairs, double elo0, double elo1) {
  double n = static_cast<double>(pairs.pairs());
  if (n == 0) return 0;
  double s0 = scoreFromElo(elo0), s1 = scoreFromElo(elo1);
  double p[5], total = 0;
  for (int i = 0; i < 5; ++i) {
    p[i] = static_cast<double>(pairs.counts[static_cast<size_t>(i)]);
    if (p[i] == 0) p[i] = EmptyCellPrior;
    total += p[i];
  }
  for (double& f : p) f /= total;
  return total * (fittedLogLikelihood(p, s1) - fittedLogLikelihood(p, s0));
}

SprtDecision sprtDecision(double llr, const SprtSettings& s) {
  if (llr >= s.upperBound()) return SprtDecision::AcceptH1;
  if (llr <= s.lowerBound()) return SprtDecision::AcceptH0;
  return SprtDecision::None;
}
