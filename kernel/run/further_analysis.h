#pragma once
// The work a caller may ask for after the fit, in place of the confidence question: a search
// for better minima from starts spread over the parameter space, then Monte Carlo intervals
// around the best fit. Each adds its block to the fit summary, which is written again.

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"
#include "kernel/run/result_files.h"
#include "kernel/run/run_request.h"

namespace talvor {

class Console;
class EquilibriumEvaluator;
class RunInterrupt;
struct FitSummary;

// Runs what `request` asks for (request.multistart, request.monteCarlo) after the fit that ended
// at state.parameters.value with `fit`, from the user's start values `start`. When the search
// finds a lower minimum the result files and `summary` are those of it. False when the run must
// end (messages printed). `interrupt` is asked while the refits run and told their progress.
bool runFurtherAnalysis(KernelState& state, FitState& fit, const ParameterVector& start, FitSummary& summary,
                        EquilibriumEvaluator& evaluator, RunTimes& times, Console& console, const RunRequest& request,
                        RunInterrupt& interrupt);

}  // namespace talvor
