#pragma once
// The fit summary beside the result file (extension json): the fit's end and chi-squares, every
// parameter with its standard error, the correlations of the determined parameters, the
// equilibrium constants derived from the free energies and, after a confidence scan, the limits
// read off its profiles. A machine-readable companion of the result file, whose binding columns
// it leaves alone; written with the standard library only.

#include <string>
#include <utility>
#include <vector>

#include "kernel/fit/fit_engine.h"
#include "kernel/fit/model_comparison.h"
#include "kernel/fit/profile_limits.h"
#include "kernel/model/derived_constants.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

struct SummaryExperiment {
  int experiment = 0;
  std::string dataFile;
  int points = 0;
  float chiSquare = 0.0f;
};

struct SummaryParameter {
  int logic = 0;
  std::string descriptor;  // trimmed
  std::string kind;        // empty when the descriptor names no known kind
  bool fixed = false;
  float value = 0.0f;
  std::vector<int> experiments;
  double standardError = 0.0;  // NaN: none
  double standardErrorScaled = 0.0;
};

struct SummaryLimit {
  int logic = 0;
  double confidence = 0.0;
  // Empty for the specified levels; "estimated" (sigma from the residuals) or "known" (the data
  // files' standard deviations taken as true) for the standard profile limits.
  std::string sigma;
  double level = 0.0;
  ProfileLimits limits;
};

// Grid values of one scanned parameter whose refits failed.
struct SummaryFailedPoints {
  int logic = 0;
  std::vector<float> values;
};

struct FitSummary {
  bool written = false;  // a summary file exists for this answer file
  std::string answerFile;
  std::string end;
  float chiSquare = 0.0f;
  int degreesOfFreedom = 0;
  // At a minimum: the decrease of the raw sum of weighted squares that one more Gauss-Newton
  // step predicts is below kConvergedDecrease.
  bool converged = false;
  std::string endDetail;
  double predictedDecrease = 0.0;
  // Points with weight and free parameters; points - free parameters, and the raw sum of
  // weighted squares over that count (NaN when the count is not above 0).
  int points = 0;
  int freeParameters = 0;
  int degreesOfFreedomFree = 0;
  double sumOfSquares = 0.0;
  double chiSquareFree = 0.0;
  InformationCriteria information;  // over the same points and free parameters
  std::vector<int> undetermined;
  std::vector<SummaryExperiment> experiments;
  std::vector<SummaryParameter> parameters;
  std::vector<int> order;                   // correlation order: free, determined logic numbers
  std::vector<std::vector<double>> matrix;  // correlations in that order
  std::vector<DerivedConstant> constants;
  std::vector<SummaryLimit> limits;         // written only when not empty
  std::vector<SummaryLimit> profileLimits;  // the standard levels; written only when not empty

  // The scan was stopped before its last grid value; grid values whose refit failed (written
  // only when there are some).
  bool scanStopped = false;
  std::vector<SummaryFailedPoints> scanFailedPoints;

  // Further top-level keys after a run's extra work (Monte Carlo, multistart): name, JSON text
  // at depth 1.
  std::vector<std::pair<std::string, std::string>> blocks;
};

// Below this predicted decrease of the raw sum of weighted squares the values lie within a few
// hundredths of a standard error of the minimum.
constexpr double kConvergedDecrease = 1.0e-3;

// The end of a fit in the summary's words: "converged", "iteration limit", "no improvement",
// "stopped", "decomposition failure" or "bounds blocked".
std::string fitEndText(FitEnd end);

// Fills `summary` for the fit that has just ended at state.parameters.value: the covariance from
// a fresh Jacobian through `evaluator`, scaled errors by fit.chiSquare, constants of EQS models.
// Prints "Fit converged" or "Fit stopped before a minimum: " with the reason. Returns false only
// when the evaluator asked the run to stop.
bool buildFitSummary(const KernelState& state, const FitState& fit, FitEnd end, ExperimentEvaluator& evaluator,
                     Console& console, FitSummary& summary);

// The summary as JSON text. Numbers that are not finite are written as null.
std::string renderFitSummary(const FitSummary& summary);

// Writes the summary beside the other result files (answer-file stem + "json"); prints a line on
// failure and sets summary.written on success.
bool writeFitSummary(const KernelState& state, FitSummary& summary, Console& console);

}  // namespace talvor
