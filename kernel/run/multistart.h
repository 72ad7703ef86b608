#pragma once
// A search for better minima: fits from starts spread over the parameter space by a Latin
// hypercube, their ends grouped into distinct minima. The ranges: a free energy (deltaG, xsiteG)
// within 50 % of its start value either way, any other parameter from 0 to twice its start
// value (so a signal keeps its sign), and -1 to 1 for a start value of 0.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"
#include "kernel/run/run_request.h"

namespace talvor {

class Console;
struct FitSummary;

struct MultistartMinimum {
  float chiSquare = 0.0f;
  int starts = 0;     // starts that ended here
  int bestStart = 0;  // the 1-based start whose end, the lowest of the group, represents it
  FitEnd end = FitEnd::kConverged;
  FitState fit;             // that start's fit, chi-squares of `value`
  ParameterVector value{};  // every parameter
};

struct MultistartResult {
  int requested = 0;
  int32_t seed = 0;
  bool stopped = false;
  int finished = 0;                             // fits that ran to an end
  int failed = 0;                               // the fit's evaluation failed
  int unconverged = 0;                          // iteration limit, bounds blocked or no decomposition
  std::vector<int> logic;                       // free parameters
  std::vector<std::pair<float, float>> ranges;  // per free parameter: low, high
  float startChiSquare = 0.0f;                  // the fit from the user's start values
  ParameterVector startFit{};                   // its values
  ParameterVector startValues{};                // the user's start values
  std::vector<MultistartMinimum> minima;        // lowest first
  bool betterMinimumFound = false;
};

// The starting range of a free parameter with descriptor text `descriptor` and start value `v`.
std::pair<float, float> startRange(const std::string& descriptor, float v);

// `count` points of a Latin hypercube over `ranges`: in every dimension each of the `count`
// equal strata holds exactly one point. Drawn from the kernel's generator started from `seed`.
std::vector<std::vector<float>> latinHypercube(const std::vector<std::pair<float, float>>& ranges, int count,
                                               int32_t seed);

// True when two ends are the same minimum: chi-squares within 1e-4 relative and every value
// within 0.1 of its standard error (1e-3 relative where the error is missing or zero).
bool sameMinimum(float chiA, const std::vector<float>& a, float chiB, const std::vector<float>& b,
                 const std::vector<double>& standardErrors);

enum class MultistartEnd { kDone, kQuit, kFatal };

// Fits from request.starts starts around `start` (the user's start values) on `workers`
// threads, `fit` and state.parameters.value being the fit from `start`; the standard errors of
// `summary` group the ends; `progress`, when given, is told how many fits have ended.
// state.parameters.value is left as it was.
MultistartEnd runMultistart(KernelState& state, const FitState& fit, const ParameterVector& start,
                            const MultistartRequest& request, const FitSummary& summary, Console& console,
                            IterationCallback* callback, int workers, MultistartResult& result,
                            const std::function<void(int ended, int count)>& progress = {});

// The `multistart` block of the fit summary, as JSON text at the given depth.
std::string renderMultistart(const MultistartResult& result, int depth);

// The console's lines: the minima found and, when one is lower, a plain sentence saying so.
void reportMultistart(const MultistartResult& result, Console& console);

}  // namespace talvor
