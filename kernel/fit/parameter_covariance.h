#pragma once
// Covariance of the fitted parameters: the inverse of the curvature J^T W J at the reported
// values, in double precision, from a Jacobian computed afresh for accuracy rather than speed.
// Parameters are indexed by logic number and counted as the fit counts them: a logic number is
// free when at least one slot that carries it is free (its descriptor text lacks `fix`) and it
// is not held by a confidence scan; a slot that is fixed contributes no derivative, exactly as
// in the fit's normal equations.

#include <array>

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

struct ParameterCovariance {
  static constexpr int kSide = kMaxParameters + 1;

  // By logic number: free in the fit, and free with a usable variance.
  std::array<bool, kSide> free{};
  std::array<bool, kSide> determined{};
  // Logic numbers of the determined parameters, order[1..count], ascending.
  int count = 0;
  std::array<int, kSide> order{};
  // (L1, L2) by logic number; meaningful only where both are determined. Unit: the data's
  // standard deviations, i.e. not scaled by the chi-square.
  std::array<double, kSide * kSide> covariance{};

  double& at(int l1, int l2) { return covariance[static_cast<size_t>(l1 * kSide + l2)]; }
  double at(int l1, int l2) const { return covariance[static_cast<size_t>(l1 * kSide + l2)]; }
  // sqrt of the variance; NaN when the parameter is fixed or undetermined.
  double standardError(int logic) const;
  double correlation(int l1, int l2) const;
};

// Computes the covariance of the free parameters of `state` at state.parameters.value, with
// logic number `heldLogic` (0: none) treated as fixed. Every time-domain experiment is
// evaluated through `evaluator` (four evaluations per free slot: central differences at two
// steps, combined by Richardson extrapolation). A parameter whose curvature row vanishes, and
// the parameters that make up a nearly singular combination, are left undetermined; a console
// line names them. Returns false only when the evaluator asked the run to stop.
bool computeParameterCovariance(const KernelState& state, int heldLogic, ExperimentEvaluator& evaluator,
                                Console& console, ParameterCovariance& out);

}  // namespace talvor
