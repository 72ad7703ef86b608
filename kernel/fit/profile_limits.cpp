#include "kernel/fit/profile_limits.h"

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

// Walks from the minimum at `from` in direction `step` (+1 or -1) to the first point at or
// above the level.
ProfileBound walk(const std::vector<ProfilePoint>& p, size_t from, int step, double level) {
  ProfileBound bound;
  const auto last = static_cast<long>(p.size()) - 1;
  for (long i = static_cast<long>(from) + step; i >= 0 && i <= last; i += step) {
    const ProfilePoint& inside = p[static_cast<size_t>(i - step)];
    const ProfilePoint& outside = p[static_cast<size_t>(i)];
    if (outside.chiSquare < level) continue;
    const double rise = outside.chiSquare - inside.chiSquare;
    const double t = rise > 0.0 ? (level - inside.chiSquare) / rise : 1.0;
    bound.kind = ProfileBound::Kind::kValue;
    bound.value = inside.value + t * (outside.value - inside.value);
    return bound;
  }
  bound.kind = ProfileBound::Kind::kNotReached;
  return bound;
}

}  // namespace

ProfileLimits profileLimits(std::vector<ProfilePoint> profile, double level) {
  profile.erase(
      std::remove_if(profile.begin(), profile.end(),
                     [](const ProfilePoint& p) { return !std::isfinite(p.chiSquare) || !std::isfinite(p.value); }),
      profile.end());
  std::stable_sort(profile.begin(), profile.end(),
                   [](const ProfilePoint& a, const ProfilePoint& b) { return a.value < b.value; });
  ProfileLimits limits;
  if (profile.empty()) return limits;
  size_t lowest = 0;
  for (size_t i = 1; i < profile.size(); ++i)
    if (profile[i].chiSquare < profile[lowest].chiSquare) lowest = i;
  if (profile[lowest].chiSquare >= level) return limits;
  limits.lower = walk(profile, lowest, -1, level);
  limits.upper = walk(profile, lowest, +1, level);
  return limits;
}

}  // namespace talvor
