#pragma once
// The operator's side of a confidence scan: which parameters, checked and confirmed, and their
// grids; at the console from the keyboard, in the library from the caller's arguments. The grid
// walk itself belongs to the fit.

#include <string>

#include "kernel/fit/confidence_scan.h"
#include "kernel/run/run_request.h"

namespace talvor {

// Input section, after a completed fit. Copies the best fit, opens both files and writes the
// covariance file's column lines, runs the dialogue (answered from request.scanCount, scanLogic,
// scanField and scanRange when request.library && request.mode == 1), computes the two levels
// from fit.chiSquare and fit.degreesOfFreedom, and sets up the first refit: P(L_1) = lo_1,
// fit.iteration = 1, fit.flamde = 0.01, fit.heldLogic = L_1. False when the run must stop
// (messages printed).
bool RIGINTInput(KernelState& state, FitState& fit, ConfidenceScan& scan, const std::string& confidenceFile,
                 const std::string& covarianceFile, Console& console, const RunRequest& request);

// Writes the two levels into rows 1..experimentCount of the library's level array (kLevelRows x 2,
// column-major): every experiment gets the pair of the global fit.
void fillLevels(const ConfidenceScan& scan, int experimentCount, double* levels);

}  // namespace talvor
