#include "kernel/run/confidence_limits.h"

#include <charconv>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/run/fit_summary.h"
#include "kernel/run/result_files.h"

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

void ScanProfiles::record(int interval, int logic, double value, double chiSquare) {
  if (profiles.empty() || profiles.back().interval != interval) profiles.push_back({interval, logic, {}});
  profiles.back().points.push_back({value, chiSquare});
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

bool reportConfidenceLimits(const KernelState& state, const ScanProfiles& profiles, float x67, float x98,
                            FitSummary& summary, Console& console) {
  struct Level {
    double confidence;
    float chiSquare;
  };
  const Level levels[] = {{0.67, x67}, {0.9772, x98}};
  std::string lim;
  summary.limits.clear();
  for (const ScanProfile& profile : profiles.profiles) {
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
  const std::string name = DerivedFileName(state.answerFileName, "lim", console);
  bool ok = replaceFileAtomically(inRunFolder(state.folder, name), lim);
  if (!ok) console.errorLine(ListLine() << "Error in writing confidence limit file " << name);
  if (summary.written) ok = writeFitSummary(state, summary, console) && ok;
  return ok;
}

}  // namespace talvor
