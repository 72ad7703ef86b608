/*
 * Runs the optional work that follows a fit: a multistart search when the request asks for starts,
 * then Monte Carlo sampling when it asks for samples. Each helper passes workerThreads() and a
 * progress callback to its run, keeps the result on the heap, reports it on the console, appends a
 * rendered block to the shared summary and writes the summary again. Multistart runs first because
 * it may replace state.parameters.value, the fit and the result files with those of a lower
 * minimum, and the Monte Carlo step then receives that same state. Any end other than done, or any
 * failed write, returns false and stops what follows.
 */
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
#include "kernel/run/multistart.h"
#include "kernel/run/parallel_scan.h"
#include "kernel/run/refit_pool.h"
#include "kernel/run/run_interrupt.h"

namespace talvor {
namespace {

bool monteCarlo(KernelState& state, FitSummary& summary, Console& console, const RunRequest& request,
                RunInterrupt& interrupt) {
  auto result = std::make_unique<MonteCarloResult>();
  // The callback passes each count of ended refits to the interrupt and has it report progress
  // while the samples run.
  const MonteCarloEnd end = runMonteCarlo(state, request.monteCarlo, summary, console, &interrupt, workerThreads(),
                                          *result, [&](int ended, int count) {
                                            interrupt.followRefits(ended, count);
                                            interrupt.reportProgress();
                                          });
  // An interrupted or unfinished run writes neither the sample file nor the summary.
  if (end != MonteCarloEnd::kDone) return false;
  reportMonteCarlo(*result, console);
  const std::string name = DerivedFileName(state.answerFileName, "mc", console);
  std::string error;
  // The samples go into the run folder, under a name derived from the answer file with "mc"; a
  // failed write prints that name and the error and ends the run.
  if (!replaceFile(inRunFolder(state.folder, name), monteCarloFileText(*result), Durability::kRegenerable, error)) {
    console.errorLine(ListLine() << "Error in writing Monte Carlo sample file " << name);
    console.errorLine(ListLine() << error);
    return false;
  }
  summary.blocks.emplace_back("monte_carlo", renderMonteCarlo(*result, 1));
  return writeFitSummary(state, summary, console);
}

// When a lower minimum turns up, the result files and the summary become those of it; the
// fit from the user's start stays in the summary's multistart block.
bool multistart(KernelState& state, FitState& fit, const ParameterVector& start, FitSummary& summary,
                EquilibriumEvaluator& evaluator, RunTimes& times, Console& console, const RunRequest& request,
                RunInterrupt& interrupt) {
  auto result = std::make_unique<MultistartResult>();
  const MultistartEnd end = runMultistart(state, fit, start, request.multistart, summary, console, &interrupt,
                                          workerThreads(), *result, [&](int ended, int count) {
                                            interrupt.followRefits(ended, count);
                                            interrupt.reportProgress();
                                          });
  if (end != MultistartEnd::kDone) return false;
  reportMultistart(*result, console);
  // The lowest minimum is minima.front(); its values, its fit and a new end time replace the
  // current ones before the result files and the summary are rebuilt from it.
  if (result->betterMinimumFound) {
    const MultistartMinimum& best = result->minima.front();
    state.parameters.value = best.value;
    fit = best.fit;
    times.end = now();
    if (!writeResults(state, fit, times, console)) return false;
    if (!buildFitSummary(state, fit, best.end, evaluator, console, summary)) return false;
  }
  // Appended after any rebuild, so the block lands in the summary that is written next.
  summary.blocks.emplace_back("multistart", renderMultistart(*result, 1));
  return writeFitSummary(state, summary, console);
}

}  // namespace

bool runFurtherAnalysis(KernelState& state, FitState& fit, const ParameterVector& start, FitSummary& summary,
                        EquilibriumEvaluator& evaluator, RunTimes& times, Console& console, const RunRequest& request,
                        RunInterrupt& interrupt) {
  if (request.multistart.starts > 0 &&
      !multistart(state, fit, start, summary, evaluator, times, console, request, interrupt))
    return false;
  if (request.monteCarlo.samples > 0 && !monteCarlo(state, summary, console, request, interrupt)) return false;
  return true;
}

}  // namespace talvor
