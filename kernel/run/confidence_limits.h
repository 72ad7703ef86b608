#pragma once
// Confidence limits as numbers after a rigorous scan: every refit's value and chi-square is kept
// per interval, and when the scan has ended the crossings of the two chi-square levels are
// printed, given as the text of the lim file beside the confidence file (one line per parameter
// and level, "logic p level lower upper mark mark", blank-separated, a bound being a number or
// "not reached" and each mark "coarse" or "fine"; the standard profile limits follow in the same
// form with the basis ("estimated" or "known") as a last word; after a stop, only the
// parameters whose grid was finished and a last line "stopped") and added to the fit summary.
// Refits that failed are kept apart: their points are left out of the crossings. The console
// prints a crossing with no more digits than its grid supports.

#include <string>
#include <vector>

#include "kernel/fit/profile_limits.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;
struct FitSummary;

struct ScanProfile {
  int interval = 0;
  int logic = 0;
  std::vector<ProfilePoint> points;
  std::vector<float> failed;  // grid values whose refit failed
  bool complete = false;      // every grid value of the interval was reached
};

struct ScanProfiles {
  std::vector<ScanProfile> profiles;
  // Keeps one refit of interval `interval` (scanning `logic`).
  void record(int interval, int logic, double value, double chiSquare);
  // Keeps a grid value whose refit failed.
  void recordFailure(int interval, int logic, float value);
  // The interval's last grid value has been reached (an interval with no point has no profile).
  void complete(int interval);
  int failureCount() const;

 private:
  ScanProfile& profile(int interval, int logic);
};

// The text of a bound: a number in free format, "not reached", or "none" when the profile lies
// wholly at or above the level.
std::string boundText(const ProfileBound& bound);
// A crossing with `decimals` decimals, for the console; other bounds as above.
std::string boundText(const ProfileBound& bound, int decimals);

// Reports the limits of every finished profile at the levels x67 (confidence 0.67) and x98
// (0.9772), and at 0.6827 and 0.95 on both bases, from the grid and the fitted point of the
// summary: console lines, `lim` (the text of the lim file) and `summary`'s limits, stop and
// failed points. A failed refit gets an error line per parameter.
void reportConfidenceLimits(const ScanProfiles& profiles, float x67, float x98, bool stopped, FitSummary& summary,
                            Console& console, std::string& lim);

}  // namespace talvor
