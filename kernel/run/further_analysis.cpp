#include "kernel/run/further_analysis.h"

#include <memory>
#include <string>

#include "kernel/base/console.h"
#include "kernel/base/file_replacement.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/run/fit_summary.h"
#include "kernel/run/model_evaluator.h"
#include "kernel/run/monte_carlo.h"
#include "kernel/run/refit_pool.h"

namespace talvor {
namespace {

bool monteCarlo(KernelState& state, FitSummary& summary, Console& console, const RunRequest& request,
                IterationCallback* callback) {
  auto result = std::make_unique<MonteCarloResult>();
  const MonteCarloEnd end =
      runMonteCarlo(state, request.monteCarlo, summary, console, callback, refitWorkers(), *result);
  if (end != MonteCarloEnd::kDone) return false;
  reportMonteCarlo(*result, console);
  const std::string name = DerivedFileName(state.answerFileName, "mc", console);
  std::string error;
  if (!replaceFile(inRunFolder(state.folder, name), monteCarloFileText(*result), error)) {
    console.errorLine(ListLine() << "Error in writing Monte Carlo sample file " << name);
    console.errorLine(ListLine() << error);
    return false;
  }
  summary.blocks.emplace_back("monte_carlo", renderMonteCarlo(*result, 1));
  return writeFitSummary(state, summary, console);
}

}  // namespace

bool runFurtherAnalysis(KernelState& state, FitState& fit, const ParameterVector& start, FitSummary& summary,
                        EquilibriumEvaluator& evaluator, RunTimes& times, Console& console, const RunRequest& request,
                        IterationCallback* callback) {
  (void)fit;
  (void)start;
  (void)evaluator;
  (void)times;
  if (request.monteCarlo.samples > 0 && !monteCarlo(state, summary, console, request, callback)) return false;
  return true;
}

}  // namespace talvor
