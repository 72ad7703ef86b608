/*
 * Turns one fit's weighted sum of squares into a log-likelihood and information criteria, then
 * compares several fits of the same data. compareFits gives each fit its AICc and BIC differences
 * against the lowest, and Akaike weights. nestedTests runs an F test for every pair whose
 * free-parameter counts differ. Neither comparison calls informationCriteria: each reads the
 * criteria and sums already stored in every ComparedFit, so the caller fills those first.
 */
#include "kernel/fit/model_comparison.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kernel/fit/quantiles.h"

namespace talvor {
namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

InformationCriteria informationCriteria(int points, int freeParameters, double sumOfSquares, double sumLogSigma) {
  InformationCriteria c;
  c.points = points;
  c.freeParameters = freeParameters;
  const double n = points, k = freeParameters;
  c.logLikelihood = -0.5 * sumOfSquares - sumLogSigma - 0.5 * n * std::log(2.0 * std::numbers::pi);
  c.aic = 2.0 * k - 2.0 * c.logLikelihood;
  // The correction needs n - k - 1 > 0: with n = 5 and k = 4 it is 0, so AICc is NaN.
  c.aicc = n - k - 1.0 > 0.0 ? c.aic + 2.0 * k * (k + 1.0) / (n - k - 1.0) : kNaN;
  c.bic = k * std::log(n) - 2.0 * c.logLikelihood;
  return c;
}

std::vector<ComparisonRow> compareFits(const std::vector<ComparedFit>& fits) {
  std::vector<ComparisonRow> rows(fits.size());
  double bestAicc = std::numeric_limits<double>::infinity();
  double bestBic = std::numeric_limits<double>::infinity();
  for (const ComparedFit& f : fits) {
    // Fits with NaN AICc are left out of the minimum; if every AICc is NaN, all deltas and weights
    // come out NaN.
    if (std::isfinite(f.criteria.aicc)) bestAicc = std::min(bestAicc, f.criteria.aicc);
    bestBic = std::min(bestBic, f.criteria.bic);
  }
  // Akaike weights exp(-delta/2) / sum exp(-delta/2): the relative likelihoods of the models.
  double total = 0.0;
  for (size_t i = 0; i < fits.size(); ++i) {
    rows[i].deltaAicc = std::isfinite(fits[i].criteria.aicc) ? fits[i].criteria.aicc - bestAicc : kNaN;
    rows[i].deltaBic = fits[i].criteria.bic - bestBic;
    // Only finite deltas enter the total: deltas 0 and 2 give 1 + exp(-1) = 1.368, so the weights
    // are 0.731 and 0.269.
    if (std::isfinite(rows[i].deltaAicc)) total += std::exp(-0.5 * rows[i].deltaAicc);
  }
  for (ComparisonRow& r : rows)
    r.akaikeWeight = std::isfinite(r.deltaAicc) && total > 0.0 ? std::exp(-0.5 * r.deltaAicc) / total : kNaN;
  return rows;
}

std::vector<NestedTest> nestedTests(const std::vector<ComparedFit>& fits) {
  std::vector<NestedTest> tests;
  for (size_t a = 0; a < fits.size(); ++a) {
    for (size_t b = 0; b < fits.size(); ++b) {
      const InformationCriteria& small = fits[a].criteria;
      const InformationCriteria& large = fits[b].criteria;
      // Both orders of each pair are visited, but only the one whose first model has fewer free
      // parameters is kept. Equal counts give no test, and each unequal pair gives exactly one.
      if (small.freeParameters >= large.freeParameters) continue;
      NestedTest t;
      t.smaller = static_cast<int>(a);
      t.larger = static_cast<int>(b);
      t.df1 = large.freeParameters - small.freeParameters;
      t.df2 = large.points - large.freeParameters;
      // Skipped when the larger model leaves no residual degrees of freedom or has a zero sum of
      // squares, either of which would make the F denominator zero.
      if (t.df2 <= 0 || fits[b].sumOfSquares <= 0.0) continue;
      t.f = ((fits[a].sumOfSquares - fits[b].sumOfSquares) / t.df1) / (fits[b].sumOfSquares / t.df2);
      // An F of zero or below means the larger model fits no better, so p is set to 1 without
      // calling fCdf.
      t.p = t.f > 0.0 ? 1.0 - fCdf(t.f, t.df1, t.df2) : 1.0;
      tests.push_back(t);
    }
  }
  return tests;
}

}  // namespace talvor
