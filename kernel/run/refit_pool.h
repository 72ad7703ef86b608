#pragma once
// Independent refits on worker threads, for the Monte Carlo intervals and the multistart search.
// Each worker refits on its own copy of the run's state with its own evaluator; job k must
// depend on k alone (and on the state as it was when the pool started), so that the results do
// not depend on the number of workers or on the order in which the jobs finish.

#include <functional>
#include <vector>

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;
class EquilibriumEvaluator;

enum class RefitPoolEnd {
  kComplete,  // every job ran
  kStopped,   // stopped on request (S): the jobs under way finished, no further job started
  kQuit,      // quit on request (Q): the jobs' results must be dropped
};

// Runs `job(k, state, evaluator, callback, console)` for k = 0..count-1 on `workers` threads (1: on the
// caller's thread) and marks done[k] for every job that ran to its end. `callback`, when given,
// is polled on the caller's thread while the jobs run; the callback a job receives asks its fit
// to quit only after a Q. `progress`, when given, is told on the caller's thread how many jobs
// have ended.
using RefitJob = std::function<void(int k, KernelState& state, EquilibriumEvaluator& evaluator,
                                    IterationCallback& callback, Console& console)>;
RefitPoolEnd runRefitPool(const KernelState& state, int count, int workers, const RefitJob& job,
                          std::vector<char>& done, IterationCallback* callback,
                          const std::function<void(int ended, int count)>& progress = {});


}  // namespace talvor
