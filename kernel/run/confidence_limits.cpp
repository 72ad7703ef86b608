/*
 * Turns the chi-square profiles collected by a confidence scan into confidence limits.
 * ScanProfiles::record groups the scan points into one profile per interval as they arrive.
 * reportConfidenceLimits then finds each profile's lower and upper bounds at up to six chi-square
 * levels: the two levels passed in, plus estimated and known 68.27% and 95% profile levels. It
 * prints each pair of bounds, appends a line per level to the text of the "lim" file, and stores
 * the limits in one of the summary's two lists. When any bound is coarse it suggests a finer step;
 * afterwards it replaces the lim file and rewrites the summary if the summary was written before.
 */
#include "kernel/run/confidence_limits.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/run/fit_summary.h"
#include "kernel/run/result_files.h"

namespace talvor {
namespace {

// Ten significant digits, in fixed or scientific form.
std::string shortest(double v) {
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 10);
  return std::string(buffer, r.ptr);
}

// With no format given, std::to_chars writes the shortest text that reads back as the same float.
std::string shortest(float v) {
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

}  // namespace

void ScanProfiles::record(int interval, int logic, double value, double chiSquare) {
  // A new profile starts whenever the interval number changes, so one interval's points must
  // arrive together; an interval that returns after another would start a second profile.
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
  // kNone, and any kind not listed, reads as "none".
  return "none";
}

std::string boundText(const ProfileBound& bound, int decimals) {
  // Bounds that are not values ignore decimals, and decimals are capped at 12.
  if (bound.kind != ProfileBound::Kind::kValue) return boundText(bound);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", std::min(decimals, 12), bound.value);
  return buffer;
}

namespace {

std::string mark(const ProfileBound& bound) { return bound.coarse ? "coarse" : "fine"; }

// One significant digit, rounded down: a step that is surely fine enough.
double roundedDown(double v) {
  // For v = 0.0374: log10 is about -1.43, the unit is 0.01, and floor(3.74) times it gives 0.03.
  const double unit = std::pow(10.0, std::floor(std::log10(v)));
  return std::floor(v / unit) * unit;
}

// The fitted value of `logic` from the summary; NaN when it holds none.
double fittedValue(const FitSummary& summary, int logic) {
  // The first entry with a matching logic number wins.
  for (const SummaryParameter& p : summary.parameters)
    if (p.logic == logic) return p.value;
  return std::nan("");
}

}  // namespace

bool reportConfidenceLimits(const KernelState& state, const ScanProfiles& profiles, float x67, float x98,
                            FitSummary& summary, Console& console) {
  struct Level {
    double confidence;
    std::string sigma;  // empty for the specified levels
    double chiSquare;
  };
  const double chiMin = summary.chiSquare;
  // The two levels with an empty sigma go to summary.limits, and the four labelled ones go to
  // summary.profileLimits.
  const std::vector<Level> levels = {
      {0.67, "", x67},
      {0.9772, "", x98},
      {0.6827, "estimated",
       standardProfileLevel(0.6827, false, chiMin, summary.degreesOfFreedom, summary.degreesOfFreedomFree)},
      {0.95, "estimated",
       standardProfileLevel(0.95, false, chiMin, summary.degreesOfFreedom, summary.degreesOfFreedomFree)},
      {0.6827, "known", standardProfileLevel(0.6827, true, chiMin, summary.degreesOfFreedom, 0)},
      {0.95, "known", standardProfileLevel(0.95, true, chiMin, summary.degreesOfFreedom, 0)},
  };
  std::string lim;
  summary.limits.clear();
  summary.profileLimits.clear();
  for (const ScanProfile& profile : profiles.profiles) {
    const double fitted = fittedValue(summary, profile.logic);
    double narrowestCoarse = 0.0;
    bool coarse = false;
    for (const Level& level : levels) {
      // A level whose chi-square is not finite is skipped: it gets no printed line, no lim line
      // and no stored limits.
      if (!std::isfinite(level.chiSquare)) continue;
      // With a fitted value, the minimum (fitted, chiMin) is used with the scanned points; without
      // one, only the points are used.
      const ProfileLimits limits = std::isfinite(fitted) ? scanLimits(profile.points, {fitted, chiMin}, level.chiSquare)
                                                         : profileLimits(profile.points, level.chiSquare);
      const std::string bounds = "lower = " + boundText(limits.lower, boundDecimals(limits.lower)) +
                                 ", upper = " + boundText(limits.upper, boundDecimals(limits.upper));
      if (level.sigma.empty()) {
        console.line(ListLine() << "Confidence limits on parameter " << profile.logic
                                << " at p = " << shortest(level.confidence) << ", chisquare level"
                                << static_cast<float>(level.chiSquare) << ": " << bounds);
        lim += std::to_string(profile.logic) + " " + shortest(level.confidence) + " " +
               shortest(static_cast<float>(level.chiSquare));
      } else {
        console.line(ListLine() << "Profile limits on parameter " << profile.logic << " at "
                                << shortest(level.confidence) << ", sigma " << level.sigma << ", chisquare level"
                                << static_cast<float>(level.chiSquare) << ": " << bounds);
        lim += std::to_string(profile.logic) + " " + shortest(level.confidence) + " " +
               shortest(static_cast<float>(level.chiSquare));
      }
      // Each lim line holds the logic number, confidence, level, both bounds in shortest form, a
      // coarse or fine mark for each, and the sigma label for profile levels.
      lim += " " + boundText(limits.lower) + " " + boundText(limits.upper) + " " + mark(limits.lower) + " " +
             mark(limits.upper) + (level.sigma.empty() ? "" : " " + level.sigma) + "\n";
      (level.sigma.empty() ? summary.limits : summary.profileLimits)
          .push_back({profile.logic, level.confidence, level.sigma, level.chiSquare, limits});
      // The narrowest positive width among the coarse levels sets the suggested step.
      if (limits.lower.coarse || limits.upper.coarse) {
        coarse = true;
        const double width = intervalWidth(limits, fitted);
        if (width > 0.0 && (narrowestCoarse == 0.0 || width < narrowestCoarse)) narrowestCoarse = width;
      }
    }
    if (coarse) {
      // A narrowest width of 0.374 suggests 0.03. If no coarse level had a positive width, the
      // suggestion is half the scanned grid step.
      const double step = narrowestCoarse > 0.0 ? roundedDown(narrowestCoarse / 10.0) : gridStep(profile.points) / 2.0;
      console.line(ListLine() << "Confidence limits on parameter " << profile.logic
                              << " are coarse: scan again with a step of at most " << shortest(step));
    }
  }
  const std::string name = DerivedFileName(state.answerFileName, "lim", console);
  // The file is replaced even when no profile was recorded; it then holds empty text.
  bool ok = replaceFileAtomically(inRunFolder(state.folder, name), lim);
  if (!ok) console.errorLine(ListLine() << "Error in writing confidence limit file " << name);
  // The summary is rewritten even if the lim file failed, and the result is false if either write
  // failed.
  if (summary.written) ok = writeFitSummary(state, summary, console) && ok;
  return ok;
}

}  // namespace talvor
