// The sequential probability ratio test that stops a match once it is
// clear enough whether engine 1 is elo1 or elo0 stronger than engine 2.
#pragma once

#include <string>

#include "match/pair_stats.h"

struct SprtSettings {
  double elo0 = 0, elo1 = 5;  // logistic Elo of H0 and H1
  double alpha = 0.05, beta = 0.05;

  double lowerBound() const;  // log(beta / (1 - alpha)): H0 accepted at or below
  double upperBound() const;  // log((1 - beta) / alpha): H1 accepted at or above
};

enum class SprtDecision { None, AcceptH0, AcceptH1 };
const char* sprtDecisionText(SprtDecision d);  // "H0 accepted", ...

// The generalised log-likelihood ratio of H1 against H0 on the pair counts.
// 0 with no pairs; always finite (see the .cpp).
double sprtLlr(const Pentanomial& pairs, double elo0, double elo1);
SprtDecision sprtDecision(double llr, const SprtSettings& s);
