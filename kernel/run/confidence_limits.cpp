#include "kernel/run/confidence_limits.h"

#include <charconv>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/run/fit_summary.h"

namespace talvor {
namespace {

std::string shortest(double v) {
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 10);
  return std::string(buffer, r.ptr);
}

std::string shortest(float v) {
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

}  // namespace

ScanProfile& ScanProfiles::profile(int interval, int logic) {
  if (profiles.empty() || profiles.back().interval != interval) profiles.push_back({interval, logic, {}, {}, false});
  return profiles.back();
}

void ScanProfiles::record(int interval, int logic, double value, double chiSquare) {
  profile(interval, logic).points.push_back({value, chiSquare});
}

void ScanProfiles::recordFailure(int interval, int logic, float value) {
  profile(interval, logic).failed.push_back(value);
}

void ScanProfiles::complete(int interval) {
  if (!profiles.empty() && profiles.back().interval == interval) profiles.back().complete = true;
}

int ScanProfiles::failureCount() const {
  int count = 0;
  for (const ScanProfile& p : profiles) count += static_cast<int>(p.failed.size());
  return count;
}

std::string boundText(const ProfileBound& bound) {
  switch (bound.kind) {
    case ProfileBound::Kind::kValue:
      return shortest(bound.value);
    case ProfileBound::Kind::kNotReached:
      return "not reached";
    case ProfileBound::Kind::kNone:
      break;
  }
  return "none";
}

void reportConfidenceLimits(const ScanProfiles& profiles, float x67, float x98, bool stopped, FitSummary& summary,
                            Console& console, std::string& lim) {
  struct Level {
    double confidence;
    float chiSquare;
  };
  const Level levels[] = {{0.67, x67}, {0.9772, x98}};
  lim.clear();
  summary.limits.clear();
  summary.scanStopped = stopped;
  summary.scanFailedPoints.clear();
  for (const ScanProfile& profile : profiles.profiles) {
    if (!profile.failed.empty()) {
      ListLine values;
      for (float v : profile.failed) values << v;
      console.errorLine(ListLine() << "Refits failed in the scan of parameter " << profile.logic << ": "
                                   << static_cast<int>(profile.failed.size())
                                   << " grid values left out of the limits:" << values.str().substr(1));
      summary.scanFailedPoints.push_back({profile.logic, profile.failed});
    }
    // A profile cut short by a stop may not yet have risen to a level: its limits are unknown.
    if (!profile.complete) continue;
    for (const Level& level : levels) {
      const ProfileLimits limits = profileLimits(profile.points, level.chiSquare);
      console.line(ListLine() << "Confidence limits on parameter " << profile.logic
                              << " at p = " << shortest(level.confidence) << ", chisquare level" << level.chiSquare
                              << ": lower = " << boundText(limits.lower) << ", upper = " << boundText(limits.upper));
      lim += std::to_string(profile.logic) + " " + shortest(level.confidence) + " " + shortest(level.chiSquare) + " " +
             boundText(limits.lower) + " " + boundText(limits.upper) + "\n";
      summary.limits.push_back({profile.logic, level.confidence, level.chiSquare, limits});
    }
  }
  if (stopped) lim += "stopped\n";
}

}  // namespace talvor
