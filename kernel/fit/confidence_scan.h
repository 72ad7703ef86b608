#pragma once
// Rigorous confidence intervals: each chosen parameter is stepped through a grid of values while
// all other free parameters are refitted with it held, and the global chi-square reached at
// every grid value is recorded. The limits at confidence 0.67 and 0.9772 are where the
// chi-square crosses the levels that the F distribution with (n, n) degrees of freedom gives.
//
// The input section (the operator's dialogue, in the run) sets up the scan; the run refits the
// grid values and records them here in grid order.
//
// Files: the confidence file holds one line per recorded point (descriptor text, value at
// columns 34..48, chi-square at columns 49..63) and a line of dashes after each interval; the
// covariance file names the columns of the parameter vector, then holds the whole vector of
// every recorded point, five numbers per line at columns 1, 14, 27, 40 and 53. Both are built in
// memory and written with the limits as one set when the scan has ended, so that a scan quit,
// killed or cut by a full disk leaves no part of itself.

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

constexpr int kMaxScanParameters = 20;

struct ConfidenceInterval {
  int logic = 0;  // L: the parameter stepped
  int field = 0;  // F: the descriptor text that names it in the confidence file
  float lower = 0.0f;
  float upper = 0.0f;
  float step = 0.0f;
};

struct ConfidenceScan {
  int count = 0;  // N
  std::array<ConfidenceInterval, kMaxScanParameters + 1> interval{};
  ParameterVector best{};  // P*: the best fit that every refit starts from
  int current = 1;         // the interval being recorded
  int point = 0;           // and its grid value `point` of `points`, from 1
  int points = 0;
  float x67 = 0.0f;  // chi-square level for confidence 0.67
  float x98 = 0.0f;  // and for 0.9772
  std::string confidenceName;
  std::string covarianceName;
  std::ostringstream confidence;
  std::ostringstream covariance;
};

// Start of the input section, after a completed fit: copies the best fit, checks that both files
// may be written and starts the covariance file with its column lines. False when a file may not
// be written (messages printed).
bool openScanFiles(const KernelState& state, ConfidenceScan& scan, const std::string& confidenceFile,
                   const std::string& covarianceFile, Console& console);

// The two chi-square levels, from fit.chiSquare and fit.degreesOfFreedom.
void setScanLevels(ConfidenceScan& scan, const FitState& fit, Console& console);

// Sets up the first refit once the intervals are chosen: P(L_1) = lo_1, fit.iteration = 1,
// fit.flamde = 0.01, fit.heldLogic = L_1.
void startScan(KernelState& state, FitState& fit, ConfidenceScan& scan, Console& console);

// The record step, for a caller that refits the grid values in any order and records them in
// grid order: the point of interval `current` (P(L) and fit.chiSquare of the refitted `state`) in
// both files; the end of interval `current`'s block in both files.
void writeScanPoint(const KernelState& state, const FitState& fit, ConfidenceScan& scan, int current);
void closeScanInterval(const KernelState& state, ConfidenceScan& scan, int current);

// The closing lines once the files are written: the scan complete, or stopped on request.
void finishScan(const ConfidenceScan& scan, bool stopped, Console& console);

// The grid values of an interval in order: lo, lo + d, ...
// while below hi; lo alone when the first step reaches hi.
std::vector<float> scanGrid(const ConfidenceInterval& interval);

// False when the grid from `lower` towards `upper` by `step` cannot advance: a bound or the step
// not finite, a step not above 0, or a step below the float spacing of the grid's largest value.
bool gridCanAdvance(float lower, float upper, float step);

// Chi-square level for confidence p (0.5 <= p < 1): chiMin times the upper point x of the F
// distribution with (n, n) degrees of freedom, P(F <= x) = p, found by midpoint integration of
// the density upwards from the median 1. Prints a message and returns 0 for a p outside that
// range.
float chiSquareLevel(float confidence, float chiMin, int degreesOfFreedom, Console& console);

}  // namespace talvor
