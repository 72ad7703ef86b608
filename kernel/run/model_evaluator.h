#pragma once
// Binds the fit engine to the equilibrium model: one experiment evaluated at a parameter vector.

#include <algorithm>
#include <memory>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/model/equilibrium_model.h"

namespace talvor {

class EquilibriumEvaluator : public ExperimentEvaluator {
 public:
  EquilibriumEvaluator(KernelState& state, Console& console)
      : state_(state), console_(&console), cache_(std::make_unique<EvaluationCache>()) {}

  // Where the evaluation's fatal messages go from now on.
  void setConsole(Console& console) { console_ = &console; }

  // Every fit forgets what earlier fits left, or starts its speciation from `start` when one was
  // given: the same start for every fit, so that its results never depend on what ran before.
  void beginFit() override {
    if (start_ != nullptr) {
      // Only the experiments of the state are ever evaluated: the rest of the cache is not copied.
      const int experiments = std::min(state_.experimentCount, kMaxExperiments);
      std::copy_n(start_->start.begin(), experiments + 1, cache_->start.begin());
      cache_->modelFileChecked = false;
    } else {
      cache_->reset();
    }
  }

  // The speciation every later fit starts from, kept by the caller for as long as they run.
  void startFrom(const EvaluationCache& start) { start_ = &start; }

  // The speciation of every equilibrium experiment at `p`, solved from cold, for startFrom.
  static std::unique_ptr<EvaluationCache> solvedAt(KernelState& state, const ParameterVector& p) {
    auto start = std::make_unique<EvaluationCache>();
    auto result = std::make_unique<EvaluationResult>();
    SilentConsole silent;
    for (int e = 1; e <= state.experimentCount; ++e)
      if (state.experiment[e].isEquilibrium() && !EvaluateExperiment(state, e, p, *result, silent, start.get()))
        return nullptr;
    return start;
  }

  bool evaluate(int experiment, const ParameterVector& p, ModelValues& model) override {
    if (!state_.experiment[experiment].isEquilibrium()) {
      model.fill(0.0f);
      return true;
    }
    if (!EvaluateExperiment(state_, experiment, p, result_, *console_, cache_.get())) return false;
    unconverged_ += result_.unconvergedPoints;
    model = result_.model;
    return true;
  }

  // Points whose speciation search did not settle are counted over every evaluation of a fit
  // (derivatives and trials included) and reported in one line per fit, only when there are
  // some: the values are still used, so this is a caution, not an error.
  void reportUnconverged(Console& console) {
    if (unconverged_ > 0)
      console.line(ListLine() << "Caution: the speciation did not converge at" << unconverged_
                              << " point evaluations of this fit.");
    unconverged_ = 0;
  }

 private:
  KernelState& state_;
  Console* console_;
  EvaluationResult result_;
  // Large: kept off the stack of the library's caller.
  std::unique_ptr<EvaluationCache> cache_;
  const EvaluationCache* start_ = nullptr;
  int unconverged_ = 0;
};

}  // namespace talvor
