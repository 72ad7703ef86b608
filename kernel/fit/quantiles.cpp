/*
 * Evaluates the regularised incomplete beta and gamma functions, and from them the cumulative
 * distributions and quantiles of Student's t, F and chi-square. Each cumulative distribution maps
 * its argument onto one of the two functions. Each quantile hands its distribution to invert,
 * which widens an upper bracket from 1 by doubling and then bisects. The two continued fractions
 * share the Lentz safeguards: kTiny replaces near-zero denominators, kEpsilon ends the iteration
 * and kMaxTerms caps it.
 */
#include "kernel/fit/quantiles.h"

#include <cmath>
#include <limits>

namespace talvor {
namespace {

// Any Lentz denominator smaller than this in magnitude is replaced by it, so there is no division
// by zero.
constexpr double kTiny = 1e-300;
constexpr double kEpsilon = 1e-16;
// When this many terms pass without convergence, the current value is returned with no error.
constexpr int kMaxTerms = 10000;

// Continued fraction of I_x(a, b), converging fast for x < (a + 1) / (a + b + 2).
double betaFraction(double x, double a, double b) {
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= kMaxTerms; ++m) {
    const double m2 = 2.0 * m;
    // Even term of the fraction; each pass of the loop applies one even and one odd term.
    double aa = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1.0 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    // Stops when a pass changes the result by a relative amount below kEpsilon.
    if (std::fabs(delta - 1.0) < kEpsilon) break;
  }
  return h;
}

// Smallest x in [lo, hi] with cdf(x) >= p, to the last bits of a double.
template <class Cdf>
double invert(Cdf cdf, double p, double lo, double hi) {
  // Widen an open upper end until it brackets p.
  while (cdf(hi) < p && hi < 1e300) {
    // Here cdf(hi) < p, so the quantile lies above hi. For chi-square with nu 1 and p 0.95: cdf(1)
    // ≈ 0.68 and cdf(2) ≈ 0.84 move lo to 2, and cdf(4) ≈ 0.954 gives the bracket [2, 4].
    lo = hi;
    hi *= 2.0;
  }
  // Halving keeps cdf(lo) < p <= cdf(hi). It stops when the bracket is within 1e-15 of hi
  // relative, or after 2000 steps.
  for (int i = 0; i < 2000 && hi - lo > 1e-15 * std::fabs(hi); ++i) {
    const double mid = 0.5 * (lo + hi);
    (cdf(mid) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace

double regularizedBeta(double x, double a, double b) {
  // The ends are returned directly so that the logarithms below never see 0.
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  // The prefactor x^a (1-x)^b / B(a, b) is formed in logarithms, so the gamma functions cannot
  // overflow.
  const double front =
      std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
  // Beyond the fast region, the symmetry I_x(a, b) = 1 - I_{1-x}(b, a) brings the fraction back
  // into it.
  if (x < (a + 1.0) / (a + b + 2.0)) return front * betaFraction(x, a, b) / a;
  return 1.0 - front * betaFraction(1.0 - x, b, a) / b;
}

double regularizedGammaP(double a, double x) {
  if (x <= 0.0) return 0.0;
  const double front = std::exp(-x + a * std::log(x) - std::lgamma(a));
  // The series serves x < a + 1; larger x uses the continued fraction for the complement.
  if (x < a + 1.0) {
    double term = 1.0 / a, sum = term;
    for (int n = 1; n <= kMaxTerms; ++n) {
      term *= x / (a + n);
      sum += term;
      if (std::fabs(term) < kEpsilon * std::fabs(sum)) break;
    }
    return front * sum;
  }
  // Continued fraction for Q(a, x) = 1 - P(a, x), modified Lentz.
  double b = x + 1.0 - a;
  // Lentz start value for c, standing for an infinitely large initial value.
  double c = 1.0 / kTiny;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i <= kMaxTerms; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < kEpsilon) break;
  }
  return 1.0 - front * h;
}

// P(T <= t) = 1 - I_{nu/(nu+t^2)}(nu/2, 1/2) / 2 for t >= 0, and symmetric.
double studentTCdf(double t, double nu) {
  // The tail is half the two-sided tail; t = 0 gives x = 1, I = 1 and 0.5.
  const double tail = 0.5 * regularizedBeta(nu / (nu + t * t), nu / 2.0, 0.5);
  return t >= 0.0 ? 1.0 - tail : tail;
}

double studentTQuantile(double p, double nu) {
  if (p == 0.5) return 0.0;
  // Lower quantiles come by symmetry, so the search below covers only t >= 0.
  if (p < 0.5) return -studentTQuantile(1.0 - p, nu);
  return invert([nu](double t) { return studentTCdf(t, nu); }, p, 0.0, 1.0);
}

// P(F <= x) = I_{nu1 x / (nu1 x + nu2)}(nu1/2, nu2/2).
double fCdf(double x, double nu1, double nu2) {
  // F has no mass at or below 0.
  if (x <= 0.0) return 0.0;
  return regularizedBeta(nu1 * x / (nu1 * x + nu2), nu1 / 2.0, nu2 / 2.0);
}

double fQuantile(double p, double nu1, double nu2) {
  return invert([nu1, nu2](double x) { return fCdf(x, nu1, nu2); }, p, 0.0, 1.0);
}

double chiSquareCdf(double x, double nu) { return regularizedGammaP(nu / 2.0, x / 2.0); }

double chiSquareQuantile(double p, double nu) {
  return invert([nu](double x) { return chiSquareCdf(x, nu); }, p, 0.0, 1.0);
}

}  // namespace talvor
