#pragma once
// Confidence limits as numbers after a rigorous scan: every refit's value and chi-square is kept
// per interval, and when the scan is complete the crossings of the two chi-square levels are
// printed, written beside the confidence file (extension lim: one line per parameter and level,
// "logic p level lower upper mark mark", blank-separated, a bound being a number or "not reached"
// and each mark "coarse" or "fine") and added to the fit summary when there is one. The
// standard profile limits follow in the same form with the basis ("estimated" or "known") as a
// last word. The console prints a crossing with no more digits than its grid supports.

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
};

struct ScanProfiles {
  std::vector<ScanProfile> profiles;
  // Keeps one refit of interval `interval` (scanning `logic`).
  void record(int interval, int logic, double value, double chiSquare);
};

// The text of a bound: a number in free format, "not reached", or "none" when the profile lies
// wholly at or above the level.
std::string boundText(const ProfileBound& bound);
// A crossing with `decimals` decimals, for the console; other bounds as above.
std::string boundText(const ProfileBound& bound, int decimals);

// Reports the limits of every profile at the levels x67 (confidence 0.67) and x98 (0.9772), and
// at 0.6827 and 0.95 on both bases, from the grid and the fitted point of the summary:
// console lines, the lim file named after the answer file, and `summary` rewritten with its
// `limits` when it has been written before. False when the lim file could not be written.
bool reportConfidenceLimits(const KernelState& state, const ScanProfiles& profiles, float x67, float x98,
                            FitSummary& summary, Console& console);

}  // namespace talvor
