#pragma once
// Binds the fit engine to the equilibrium model: one experiment evaluated at a parameter vector.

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
    model = result_.model;
    return true;
  }

 private:
  KernelState& state_;
  Console& console_;
  EvaluationResult result_;
};

}  // namespace talvor
