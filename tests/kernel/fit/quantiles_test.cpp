// Quantiles against distributions with closed forms: Student t with 1 and 2 degrees of freedom,
// F(2, 2), chi-square with 2 degrees of freedom, and chi-square with 1 through the error
// function of the standard library; round trips through the cumulative functions elsewhere.

#include "kernel/fit/quantiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace talvor {
namespace {

const double kPi = std::acos(-1.0);

TEST(Quantiles, ClosedFormDistributions) {
  for (double p : {0.55, 0.6827, 0.8413, 0.95, 0.975, 0.9772, 0.999}) {
    SCOPED_TRACE(p);
    // Cauchy: tan(pi (p - 1/2)).
    EXPECT_NEAR(studentTQuantile(p, 1.0), std::tan(kPi * (p - 0.5)), 1e-10 * std::tan(kPi * (p - 0.5)));
    // t with 2: (2p - 1) / sqrt(2 p (1 - p)).
    const double t2 = (2 * p - 1) / std::sqrt(2 * p * (1 - p));
    EXPECT_NEAR(studentTQuantile(p, 2.0), t2, 1e-10 * t2);
    EXPECT_NEAR(studentTQuantile(1.0 - p, 2.0), -t2, 1e-10 * t2);
    // F(2, 2): P(F <= x) = x / (1 + x).
    EXPECT_NEAR(fQuantile(p, 2.0, 2.0), p / (1 - p), 1e-10 * p / (1 - p));
    // Chi-square with 2: 1 - exp(-x / 2).
    EXPECT_NEAR(chiSquareQuantile(p, 2.0), -2 * std::log(1 - p), 1e-10 * -2 * std::log(1 - p));
    // Chi-square with 1: P(X <= x) = erf(sqrt(x / 2)).
    const double x = chiSquareQuantile(p, 1.0);
    EXPECT_NEAR(std::erf(std::sqrt(x / 2)), p, 1e-12);
  }
  // The figures a scientist knows: 1.00 and 3.84 for chi-square with 1 at 68.27 % and 95 %.
  EXPECT_NEAR(chiSquareQuantile(0.682689492137, 1.0), 1.0, 1e-9);
  EXPECT_NEAR(chiSquareQuantile(0.95, 1.0), 3.841458820694, 1e-9);
}

// F(1, nu) is the square of t with nu; the cumulative functions invert their quantiles, for
// large degrees of freedom as well, where the beta fraction meets its widest arguments.
TEST(Quantiles, RelationsAndRoundTrips) {
  for (double nu : {1.0, 3.0, 20.0, 57.0, 400.0}) {
    for (double p : {0.6827, 0.95}) {
      SCOPED_TRACE(::testing::Message() << "nu " << nu << " p " << p);
      const double t = studentTQuantile((1 + p) / 2, nu);
      EXPECT_NEAR(fQuantile(p, 1.0, nu), t * t, 1e-9 * t * t);
      EXPECT_NEAR(studentTCdf(t, nu), (1 + p) / 2, 1e-12);
      EXPECT_NEAR(fCdf(fQuantile(p, nu, nu), nu, nu), p, 1e-12);
      EXPECT_NEAR(chiSquareCdf(chiSquareQuantile(p, nu), nu), p, 1e-12);
    }
  }
  // t tends to the normal: the 0.8413 point of t with 400 lies just above 1 (0.99995 normal).
  EXPECT_NEAR(studentTQuantile(0.8413, 400.0), 1.0, 5e-3);
}

TEST(Quantiles, IncompleteFunctionsAtTheirEnds) {
  EXPECT_EQ(regularizedBeta(0.0, 2.0, 3.0), 0.0);
  EXPECT_EQ(regularizedBeta(1.0, 2.0, 3.0), 1.0);
  EXPECT_EQ(regularizedGammaP(1.5, 0.0), 0.0);
  // I_x(1, 1) = x and P(1, x) = 1 - exp(-x).
  EXPECT_NEAR(regularizedBeta(0.3, 1.0, 1.0), 0.3, 1e-14);
  EXPECT_NEAR(regularizedGammaP(1.0, 4.0), 1.0 - std::exp(-4.0), 1e-14);
}

}  // namespace
}  // namespace talvor
