// Limits read off chi-square profiles with known crossings.

#include "kernel/fit/profile_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

std::vector<ProfilePoint> parabola(double centre, double curvature, double floor, double lo, double hi, double step) {
  std::vector<ProfilePoint> p;
  for (double v = lo; v < hi + step / 2; v += step) p.push_back({v, floor + curvature * (v - centre) * (v - centre)});
  return p;
}

// chi(v) = 1 + 4 (v - 2)^2 crosses level L at 2 -+ sqrt((L - 1) / 4). Linear interpolation of a
// parabola over a grid step h errs by at most h^2 chi'' / 8 in chi-square, so by about that
// divided by the slope at the crossing in the value (twice it, for the slope's change over h).
TEST(ProfileLimits, ParabolaCrossingsAreExactToInterpolationError) {
  for (double step : {0.1, 0.05, 0.01}) {
    for (double level : {1.5, 2.0, 5.0}) {
      SCOPED_TRACE(::testing::Message() << "step " << step << " level " << level);
      const ProfileLimits limits = profileLimits(parabola(2.0, 4.0, 1.0, 0.0, 4.0, step), level);
      const double half = std::sqrt((level - 1.0) / 4.0);
      const double tolerance = 2.0 * (step * step * 8.0 / 8.0) / (8.0 * half);
      ASSERT_EQ(limits.lower.kind, ProfileBound::Kind::kValue);
      ASSERT_EQ(limits.upper.kind, ProfileBound::Kind::kValue);
      EXPECT_NEAR(limits.lower.value, 2.0 - half, tolerance);
      EXPECT_NEAR(limits.upper.value, 2.0 + half, tolerance);
    }
  }
}

TEST(ProfileLimits, ExactGridCrossingAndPointOrder) {
  // Level met exactly at grid values 1 and 3; points given in reverse order.
  auto p = parabola(2.0, 1.0, 0.0, 0.0, 4.0, 0.5);
  std::reverse(p.begin(), p.end());
  const ProfileLimits limits = profileLimits(p, 1.0);
  EXPECT_DOUBLE_EQ(limits.lower.value, 1.0);
  EXPECT_DOUBLE_EQ(limits.upper.value, 3.0);
}

TEST(ProfileLimits, ProfileBelowTheLevelAtAnEndIsNotReached) {
  struct Case {
    const char* name;
    double lo, hi, level;
    ProfileBound::Kind lower, upper;
  } cases[] = {
      {"upper end below", 0.0, 2.4, 2.0, ProfileBound::Kind::kValue, ProfileBound::Kind::kNotReached},
      {"lower end below", 1.6, 4.0, 2.0, ProfileBound::Kind::kNotReached, ProfileBound::Kind::kValue},
      {"both ends below", 1.0, 3.0, 50.0, ProfileBound::Kind::kNotReached, ProfileBound::Kind::kNotReached},
      {"all above", 0.0, 4.0, 0.5, ProfileBound::Kind::kNone, ProfileBound::Kind::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProfileLimits limits = profileLimits(parabola(2.0, 4.0, 1.0, c.lo, c.hi, 0.1), c.level);
    EXPECT_EQ(limits.lower.kind, c.lower);
    EXPECT_EQ(limits.upper.kind, c.upper);
  }
}

TEST(ProfileLimits, RefitsThatAreNotNumbersAreIgnored) {
  auto p = parabola(2.0, 4.0, 1.0, 0.0, 4.0, 0.5);
  p[2].chiSquare = std::nan("");  // the refit at 1.0
  // Level 2.5 is crossed between 1.0 and 1.5; without the point at 1.0, between 0.5 and 1.5.
  const ProfileLimits limits = profileLimits(p, 2.5);
  ASSERT_EQ(limits.lower.kind, ProfileBound::Kind::kValue);
  EXPECT_DOUBLE_EQ(limits.lower.value, 1.5 - (2.5 - 2.0) / (10.0 - 2.0));
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

// A scan of chi(v) = 1 + 4 (v - 1.97)^2 whose grid steps 0.5 from -0.5: the grid value 2.0 lies
// just below level 1.01 (half-width 0.05), so the grid alone puts both crossings beside 2.0,
// above the best fit.
TEST(ScanLimits, ACoarseGridStillBracketsTheFitAndIsMarked) {
  const double centre = 1.97;
  const auto grid = parabola(centre, 4.0, 1.0, -0.5, 7.5, 0.5);
  const ProfileLimits gridOnly = profileLimits(grid, 1.01);
  ASSERT_EQ(gridOnly.lower.kind, ProfileBound::Kind::kValue);
  EXPECT_GT(gridOnly.lower.value, centre);  // the fault the fitted point mends
  const ProfileLimits limits = scanLimits(grid, {centre, 1.0}, 1.01);
  ASSERT_EQ(limits.lower.kind, ProfileBound::Kind::kValue);
  ASSERT_EQ(limits.upper.kind, ProfileBound::Kind::kValue);
  EXPECT_LT(limits.lower.value, centre);
  EXPECT_GT(limits.upper.value, centre);
  EXPECT_TRUE(limits.lower.coarse);
  EXPECT_TRUE(limits.upper.coarse);
  // The console keeps no digit finer than the bracket (0.47 and 0.5 here): one decimal.
  EXPECT_EQ(boundDecimals(limits.lower), 1);
  EXPECT_EQ(boundDecimals(limits.upper), 1);
}

// A fine grid: no mark, and the crossings of the analytic parabola within interpolation error.
TEST(ScanLimits, AFineGridGivesUnmarkedAnalyticCrossings) {
  const double centre = 2.03;
  for (double level : {1.25, 2.0, 5.0}) {
    SCOPED_TRACE(level);
    const double half = std::sqrt((level - 1.0) / 4.0);
    const double step = half / 10.0;
    const ProfileLimits limits = scanLimits(parabola(centre, 4.0, 1.0, centre - 3 * half, centre + 3 * half, step),
                                            {centre, 1.0}, level);
    ASSERT_EQ(limits.lower.kind, ProfileBound::Kind::kValue);
    ASSERT_EQ(limits.upper.kind, ProfileBound::Kind::kValue);
    EXPECT_FALSE(limits.lower.coarse);
    EXPECT_FALSE(limits.upper.coarse);
    // Chord of a parabola over h: at most h^2 chi'' / 8 in chi-square, over the slope 8 half.
    const double tolerance = step * step * 8.0 / 8.0 / (8.0 * half) * 2.0;
    EXPECT_NEAR(limits.lower.value, centre - half, tolerance);
    EXPECT_NEAR(limits.upper.value, centre + half, tolerance);
    EXPECT_GE(boundDecimals(limits.lower), 2);
  }
}

// A grid whose step exceeds the interval, with the fit between two grid values: both crossings
// lie between the fitted point and a grid value.
TEST(ScanLimits, AStepWiderThanTheIntervalIsCoarseBesideTheFit) {
  const std::vector<ProfilePoint> grid = {{1.0, 1.0 + 4.0 * 1.0}, {3.0, 1.0 + 4.0 * 1.0}};
  const ProfileLimits limits = scanLimits(grid, {2.0, 1.0}, 1.04);
  ASSERT_EQ(limits.lower.kind, ProfileBound::Kind::kValue);
  EXPECT_TRUE(limits.lower.besideFit);
  EXPECT_TRUE(limits.lower.coarse);
  EXPECT_TRUE(limits.upper.coarse);
}

TEST(StandardProfileLevel, BothBases) {
  // Known sigma: S_min + 3.84 in S, i.e. over nu in the reported units.
  EXPECT_NEAR(standardProfileLevel(0.95, true, 2.0, 20, 24), 2.0 + 3.841458820694 / 20, 1e-9);
  // Estimated sigma, nu' = 2: F(1, 2; q) = t_2((1 + q) / 2)^2 = 2 q^2 / (1 - q^2).
  const double q = 0.6827;
  EXPECT_NEAR(standardProfileLevel(q, false, 2.0, 20, 2), 2.0 * (1 + q * q / (1 - q * q)), 1e-9);
}

}  // namespace
}  // namespace talvor
