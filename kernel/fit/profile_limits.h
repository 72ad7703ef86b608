#pragma once
// Confidence limits read off a chi-square profile: the values of a scanned parameter, each with
// the global chi-square of the refit at that value. From the lowest point of the profile the
// limit on each side is where the profile first rises to the level, found by linear
// interpolation between the two profile points around the crossing.
//
// A scan's profile also holds the fitted point itself (the recovered value at the minimum
// chi-square): without it a grid that straddles the minimum coarsely puts both crossings on one
// side of the best fit. Interpolation over a wide bracket still misplaces a crossing, so each
// bound says whether the grid was fine enough to trust it.

#include <vector>

namespace talvor {

struct ProfileBound {
  enum class Kind {
    kValue,       // crossed between two profile points
    kNotReached,  // the profile stays below the level up to that end of the grid
    kNone,        // the profile's lowest point already lies at or above the level
  };
  Kind kind = Kind::kNone;
  double value = 0.0;
  // For a crossing: the distance between the two profile points around it, and whether one of
  // them is the fitted point.
  double bracket = 0.0;
  bool besideFit = false;
  // The grid is too coarse to place this crossing (scan limits only).
  bool coarse = false;
};

struct ProfileLimits {
  ProfileBound lower;
  ProfileBound upper;
};

struct ProfilePoint {
  double value = 0.0;
  double chiSquare = 0.0;
};

// Points may come in any order; points whose chi-square is not a number are ignored.
ProfileLimits profileLimits(std::vector<ProfilePoint> profile, double level);

// The limits of a scan: the grid's refits and the fitted point together. A crossing is coarse
// when its bracket is wider than a quarter of the interval (upper - lower; twice the distance
// from the fitted value when only one bound is a crossing), or when it lies between the fitted
// point and a grid value while the grid's step is wider than the interval: linear interpolation
// of a parabola then errs by a sizeable part of the interval.
ProfileLimits scanLimits(const std::vector<ProfilePoint>& grid, ProfilePoint fitted, double level);

// The grid's step: the smallest distance between two neighbouring grid values (refits that
// failed leave gaps, never a smaller distance); 0 with fewer than two values.
double gridStep(const std::vector<ProfilePoint>& grid);

// Decimals worth printing for a crossing: its last digit no finer than a tenth of its bracket,
// or than the bracket itself when the bound is coarse. At least 0.
int boundDecimals(const ProfileBound& bound);

// The width of the interval that a coarse mark is judged against; 0 when there is none.
double intervalWidth(const ProfileLimits& limits, double fittedValue);

// The standard profile levels, in the kernel's reported chi-square units (the raw sum of
// weighted squares S over nu, the specified degrees of freedom), at the minimum chiMin:
// - sigma estimated from the residuals (profile t of Bates and Watts): S crosses
//   S_min (1 + F(1, nuFree; q) / nuFree), nuFree = points - free parameters;
// - sigma known (the data files' standard deviations taken as true): S crosses S_min + chi2_1(q).
double standardProfileLevel(double confidence, bool sigmaKnown, double chiMin, int nu, int nuFree);

}  // namespace talvor
