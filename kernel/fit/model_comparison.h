#pragma once
// Information criteria of a fit and the comparison of fits of the same data. With Gaussian
// errors of known standard deviations sigma_i the log-likelihood at the fitted values is
//   ln L = -S/2 - sum_i ln(sigma_i sqrt(2 pi)),
// S the sum of squared weighted residuals. AIC = 2k - 2 ln L (Akaike 1974), its small-sample
// correction AICc = AIC + 2k(k+1)/(n-k-1) (Hurvich and Tsai 1989) and BIC = k ln n - 2 ln L
// (Schwarz 1978), with k free parameters and n points. Criteria of different data are not
// comparable: the sigma term and n differ.

#include <string>
#include <vector>

namespace talvor {

struct InformationCriteria {
  int points = 0;
  int freeParameters = 0;
  double logLikelihood = 0.0;
  double aic = 0.0;
  double aicc = 0.0;  // NaN when n - k - 1 <= 0
  double bic = 0.0;
};

// `sumLogSigma` is sum_i ln sigma_i over the n weighted points.
InformationCriteria informationCriteria(int points, int freeParameters, double sumOfSquares, double sumLogSigma);

// One fit as the comparison needs it.
struct ComparedFit {
  std::string name;
  InformationCriteria criteria;
  double sumOfSquares = 0.0;
  double chiSquare = 0.0;  // as the kernel reports it
};

struct ComparisonRow {
  double deltaAicc = 0.0;  // against the lowest AICc; NaN where AICc is undefined
  double akaikeWeight = 0.0;
  double deltaBic = 0.0;
};

// The extra-sum-of-squares F test of a smaller model (fewer free parameters) nested in a larger
// one: F = ((S1 - S2) / (k2 - k1)) / (S2 / (n - k2)) on (k2 - k1, n - k2) degrees of freedom.
struct NestedTest {
  int smaller = 0;  // indices into the compared fits
  int larger = 0;
  double f = 0.0;
  double p = 0.0;  // probability of an F at least this large if the smaller model holds
  int df1 = 0;
  int df2 = 0;
};

std::vector<ComparisonRow> compareFits(const std::vector<ComparedFit>& fits);
// Every pair whose free-parameter counts differ and whose larger model leaves degrees of freedom.
std::vector<NestedTest> nestedTests(const std::vector<ComparedFit>& fits);

}  // namespace talvor
