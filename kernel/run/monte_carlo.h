#pragma once
// Monte Carlo intervals around a finished fit. Every sample is a synthetic data set made from
// the best fit's curve: parametric, the curve plus Gaussian noise of each point's standard
// deviation; residuals, the curve plus the fit's standardised residuals r/sigma drawn with
// replacement within each experiment, times each point's standard deviation. Each sample is
// refitted from the best fit, and the refitted values give percentile intervals.
//
// Sample i draws from the kernel's own generator (RAN1, GASDEV) started from a number made of the
// seed and i alone, so a sample is the same whichever thread refits it and whenever.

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

// Median and the 68.3 % and 95 % percentile intervals of one quantity over the samples.
struct PercentileInterval {
  double median = 0.0;
  double lower68 = 0.0;
  double upper68 = 0.0;
  double lower95 = 0.0;
  double upper95 = 0.0;
};

// The p-th quantile (0..1) of sorted values by linear interpolation between order statistics:
// position p (n - 1) from the first.
double percentile(const std::vector<double>& sorted, double p);

// The interval of `values` (any order); NaN everywhere when there are none.
PercentileInterval percentileInterval(std::vector<double> values);

struct MonteCarloSample {
  int index = 0;  // 1-based sample number
  FitEnd end = FitEnd::kFatal;
  float chiSquare = 0.0f;
  std::vector<float> values;  // the free parameters, in MonteCarloResult::logic order
};

struct MonteCarloQuantity {
  int logic = 0;
  std::string name;    // the parameter's descriptor, or the constant's "K_unit" / "Kd_unit"
  int experiment = 0;  // a constant's experiment and species; 0 for a parameter
  int species = 0;
  PercentileInterval interval;
};

struct MonteCarloResult {
  MonteCarloMethod method = MonteCarloMethod::kParametric;
  int requested = 0;
  int32_t seed = 0;
  bool stopped = false;
  std::vector<int> logic;                 // free parameters
  std::vector<MonteCarloSample> samples;  // every refit that ran, in sample order
  int failed = 0;                         // the refit's evaluation failed: no values
  int unconverged = 0;                    // iteration limit, bounds blocked or no decomposition
  std::vector<MonteCarloQuantity> parameters;
  std::vector<MonteCarloQuantity> constants;
};

enum class MonteCarloEnd { kDone, kQuit, kFatal };

// Runs request.samples refits from the fit in `state` (state.parameters.value, its curves) on
// `workers` threads and fills `result`, the intervals from the refits that ended at a minimum
// (converged, or no further improvement). `summary` names the free parameters and the
// constants. A stop (S) keeps the samples made. state.parameters.value is left at the best fit.
// `progress`, when given, is told how many refits have ended.
MonteCarloEnd runMonteCarlo(KernelState& state, const MonteCarloRequest& request, const FitSummary& summary,
                            Console& console, IterationCallback* callback, int workers, MonteCarloResult& result,
                            const std::function<void(int ended, int count)>& progress = {});

// The `monte_carlo` block of the fit summary, as JSON text at the given indentation depth.
std::string renderMonteCarlo(const MonteCarloResult& result, int depth);

// The sample file's text: a header naming the logic numbers, then one line per refit.
std::string monteCarloFileText(const MonteCarloResult& result);

// The console's lines: the counts and, per quantity, the median and both intervals.
void reportMonteCarlo(const MonteCarloResult& result, Console& console);

// The name of the method as the console option and the summary spell it.
const char* monteCarloMethodName(MonteCarloMethod method);

}  // namespace talvor
