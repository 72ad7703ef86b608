#pragma once
// Confidence limits read off a chi-square profile: the values of a scanned parameter, each with
// the global chi-square of the refit at that value. From the lowest point of the profile the
// limit on each side is where the profile first rises to the level, found by linear
// interpolation between the two grid values around the crossing.

#include <vector>

namespace talvor {

struct ProfileBound {
  enum class Kind {
    kValue,       // crossed between two grid values
    kNotReached,  // the profile stays below the level up to that end of the grid
    kNone,        // the profile's lowest point already lies at or above the level
  };
  Kind kind = Kind::kNone;
  double value = 0.0;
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

}  // namespace talvor
