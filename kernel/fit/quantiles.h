#pragma once
// Quantiles of the distributions that profile limits need, to near double precision: the
// regularised incomplete beta function I_x(a, b) by its continued fraction (Abramowitz and
// Stegun 26.5.8, evaluated by the modified Lentz method) and the regularised lower incomplete
// gamma function P(a, x) by its series (A&S 6.5.29) or continued fraction (A&S 6.5.31),
// each inverted by bisection on its bracket: monotone, so the inversion cannot fail.

namespace talvor {

// I_x(a, b) for a, b > 0 and 0 <= x <= 1.
double regularizedBeta(double x, double a, double b);
// P(a, x) for a > 0 and x >= 0.
double regularizedGammaP(double a, double x);

// Cumulative distributions and their inverses (0 < p < 1).
double studentTCdf(double t, double nu);
double studentTQuantile(double p, double nu);
double fCdf(double x, double nu1, double nu2);
double fQuantile(double p, double nu1, double nu2);
double chiSquareCdf(double x, double nu);
double chiSquareQuantile(double p, double nu);

}  // namespace talvor
