/*
 * Reads confidence limits off a chi-square profile. profileLimits drops points that are not
 * finite, sorts the rest by value, finds the lowest point and calls walk once per side to
 * interpolate where the profile first reaches the level. scanLimits runs profileLimits on the grid
 * plus the fitted point, then uses intervalWidth and gridStep to mark each crossing as beside the
 * fit and as coarse. boundDecimals turns a bound's bracket and coarse mark into a count of printed
 * decimals. standardProfileLevel builds the level from chi-square or F quantiles.
 */
#include "kernel/fit/profile_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernel/fit/quantiles.h"

namespace talvor {
namespace {

// A crossing is coarse when its bracket is wider than this share of the interval width; with width
// 2.0, a bracket of 0.6 exceeds 0.5 and is coarse.
constexpr double kCoarseShare = 0.25;

// Walks from the minimum at `from` in direction `step` (+1 or -1) to the first point at or
// above the level.
ProfileBound walk(const std::vector<ProfilePoint>& p, size_t from, int step, double level) {
  ProfileBound bound;
  const auto last = static_cast<long>(p.size()) - 1;
  // Starts at the neighbour of the minimum. If the minimum is the end point on this side, the loop
  // never runs and the bound is kNotReached.
  for (long i = static_cast<long>(from) + step; i >= 0 && i <= last; i += step) {
    const ProfilePoint& inside = p[static_cast<size_t>(i - step)];
    const ProfilePoint& outside = p[static_cast<size_t>(i)];
    if (outside.chiSquare < level) continue;
    const double rise = outside.chiSquare - inside.chiSquare;
    // The inside point is always below the level, because earlier points were passed only while
    // below it. Example: inside (2, 1.0), outside (3, 3.0), level 2.0 gives t = 0.5, value 2.5 and
    // bracket 1.
    const double t = rise > 0.0 ? (level - inside.chiSquare) / rise : 1.0;
    bound.kind = ProfileBound::Kind::kValue;
    bound.value = inside.value + t * (outside.value - inside.value);
    bound.bracket = std::fabs(outside.value - inside.value);
    return bound;
  }
  bound.kind = ProfileBound::Kind::kNotReached;
  return bound;
}

}  // namespace

ProfileLimits profileLimits(std::vector<ProfilePoint> profile, double level) {
  // Non-finite points are removed before sorting, because a NaN would break the ordering the
  // comparator needs.
  profile.erase(
      std::remove_if(profile.begin(), profile.end(),
                     [](const ProfilePoint& p) { return !std::isfinite(p.chiSquare) || !std::isfinite(p.value); }),
      profile.end());
  // Points with equal values keep their input order, and a crossing between two of them has a
  // bracket of 0.
  std::stable_sort(profile.begin(), profile.end(),
                   [](const ProfilePoint& a, const ProfilePoint& b) { return a.value < b.value; });
  ProfileLimits limits;
  if (profile.empty()) return limits;
  // The strict comparison keeps the first of several equally low points.
  size_t lowest = 0;
  for (size_t i = 1; i < profile.size(); ++i)
    if (profile[i].chiSquare < profile[lowest].chiSquare) lowest = i;
  // If even the lowest point reaches the level, both bounds keep their default kind, kNone.
  if (profile[lowest].chiSquare >= level) return limits;
  limits.lower = walk(profile, lowest, -1, level);
  limits.upper = walk(profile, lowest, +1, level);
  return limits;
}

// Only points with a finite value and a finite chi-square count. Equal values are skipped because
// only d > 0 is taken; the values 0, 0.5, 1.5 give 0.5.
double gridStep(const std::vector<ProfilePoint>& grid) {
  std::vector<double> values;
  for (const ProfilePoint& p : grid)
    if (std::isfinite(p.value) && std::isfinite(p.chiSquare)) values.push_back(p.value);
  std::sort(values.begin(), values.end());
  double step = 0.0;
  for (size_t i = 1; i < values.size(); ++i) {
    const double d = values[i] - values[i - 1];
    if (d > 0.0 && (step == 0.0 || d < step)) step = d;
  }
  return step;
}

double intervalWidth(const ProfileLimits& limits, double fittedValue) {
  const bool lower = limits.lower.kind == ProfileBound::Kind::kValue;
  const bool upper = limits.upper.kind == ProfileBound::Kind::kValue;
  if (lower && upper) return limits.upper.value - limits.lower.value;
  // With one crossing, the interval is mirrored about the fit: fitted 1.0 and lower 0.4 give 1.2.
  if (lower) return 2.0 * std::fabs(fittedValue - limits.lower.value);
  if (upper) return 2.0 * std::fabs(limits.upper.value - fittedValue);
  return 0.0;
}

ProfileLimits scanLimits(const std::vector<ProfilePoint>& grid, ProfilePoint fitted, double level) {
  std::vector<ProfilePoint> profile = grid;
  profile.push_back(fitted);
  ProfileLimits limits = profileLimits(profile, level);
  // The width comes from the limits that include the fitted point, while the step comes from the
  // grid alone.
  const double width = intervalWidth(limits, fitted.value);
  const double step = gridStep(grid);
  // Which crossings have the fitted point as one end of their bracket: on the fitted point's
  // side, no grid value lies between the fitted value and the crossing.
  for (ProfileBound* b : {&limits.lower, &limits.upper}) {
    if (b->kind != ProfileBound::Kind::kValue) continue;
    const double lo = std::min(b->value, fitted.value), hi = std::max(b->value, fitted.value);
    bool gridBetween = false;
    for (const ProfilePoint& g : grid)
      if (std::isfinite(g.chiSquare) && g.value > lo && g.value < hi)
        gridBetween = true;
    b->besideFit = !gridBetween;
    // Written as a negation, so any bracket that is not at most the share of the width counts as
    // coarse.
    b->coarse = !(b->bracket <= kCoarseShare * width);
    // With fewer than two distinct grid values the step is 0, which also marks a crossing beside
    // the fit as coarse. Example: step 1.0 with width 0.8 is coarse.
    if (b->besideFit && (step == 0.0 || step > width)) b->coarse = true;
  }
  return limits;
}

int boundDecimals(const ProfileBound& bound) {
  const double resolution = bound.coarse ? bound.bracket : bound.bracket / 10.0;
  // A zero or infinite bracket gives 6 decimals.
  if (!(resolution > 0.0) || !std::isfinite(resolution)) return 6;
  // A step read back from float grid values (0.00999999 for 0.01) keeps its decimals.
  return std::max(0, static_cast<int>(std::ceil(-std::log10(resolution) - 1e-3)));
}

double standardProfileLevel(double confidence, bool sigmaKnown, double chiMin, int nu, int nuFree) {
  // The reported chi-square is S over nu, so the one-degree quantile is divided by nu, with nu
  // floored at 1. Example: chiMin 1.2, nu 10, q 0.95 gives about 1.2 + 3.84/10.
  if (sigmaKnown) return chiMin + chiSquareQuantile(confidence, 1.0) / std::max(nu, 1);
  // Without free degrees of freedom there is no F quantile, so the level is NaN.
  if (nuFree < 1) return std::numeric_limits<double>::quiet_NaN();
  return chiMin * (1.0 + fQuantile(confidence, 1.0, nuFree) / nuFree);
}

}  // namespace talvor
