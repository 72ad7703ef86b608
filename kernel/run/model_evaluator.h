#pragma once
// Binds the fit engine to the equilibrium model: one experiment evaluated at a parameter vector.

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/model/equilibrium_model.h"

namespace talvor {

class EquilibriumEvaluator : public ExperimentEvaluator {
 public:
  EquilibriumEvaluator(KernelState& state, Console& console) : state_(state), console_(console) {}

  bool evaluate(int experiment, const ParameterVector& p, ModelValues& model) override {
    if (!state_.experiment[experiment].isEquilibrium()) {
      model.fill(0.0f);
      return true;
    }
    if (!EvaluateExperiment(state_, experiment, p, result_, console_)) return false;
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
  Console& console_;
  EvaluationResult result_;
  int unconverged_ = 0;
};

}  // namespace talvor
