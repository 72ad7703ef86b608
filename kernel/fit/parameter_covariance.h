#pragma once
// Covariance of the fitted parameters: the inverse of the curvature J^T W J at the reported
// values, in double precision, from a Jacobian computed afresh at a step sized for accuracy.
// Where the curvature is singular, the parameters with a share in its null space are left
// undetermined and the others take their covariance from the pseudo-inverse over the determined
// subspace: for a parameter the data do determine, that is its variance whichever complementary
// set of the others one would hold fixed.
// Parameters are indexed by logic number and counted as the fit counts them: a logic number is
// free when at least one slot that carries it is free (its descriptor text lacks `fix`) and it
// is not held by a confidence scan; a slot that is fixed contributes no derivative, exactly as
// in the fit's normal equations.

#include <array>
#include <vector>

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

// The eigen-decomposition of the unit-diagonal curvature (its singular value decomposition, as
// it is symmetric and positive semi-definite) treats eigenvalues below this share of the largest
// as zero: with a Jacobian good to about 2e-5 the variance along such a direction would be noise.
constexpr double kMinReciprocalCondition = 1.0e-6;
// A parameter belongs to the null space when its component in a null eigenvector is this large.
constexpr double kInvolvement = 0.05;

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
  // Free parameters left undetermined, ascending.
  std::vector<int> undetermined;
  // At the reported values, over all time-domain points: the raw sum of weighted squares S, the
  // points that carry weight, and the decrease g^T A^+ g of S that a Gauss-Newton step would
  // still bring (g = J^T W r, A = J^T W J; NaN when it cannot be formed).
  double sumOfSquares = 0.0;
  int weightedPoints = 0;
  double predictedDecrease = 0.0;

  double& at(int l1, int l2) { return covariance[static_cast<size_t>(l1 * kSide + l2)]; }
  double at(int l1, int l2) const { return covariance[static_cast<size_t>(l1 * kSide + l2)]; }
  // sqrt of the variance; NaN when the parameter is fixed or undetermined.
  double standardError(int logic) const;
  double correlation(int l1, int l2) const;
};

// Computes the covariance of the free parameters of `state` at state.parameters.value, with
// logic number `heldLogic` (0: none) treated as fixed. Every time-domain experiment is
// evaluated through `evaluator` (once at the values, then three evaluations per free slot: a
// forward step that sizes the step of one central difference, shrunk where the model bends).
// A parameter whose curvature row vanishes, and every parameter whose share of an eigenvector
// of the unit-diagonal curvature with an eigenvalue below kMinReciprocalCondition times the
// largest is at least kInvolvement, is left undetermined; a console line names them. Returns
// false only when the evaluator asked the run to stop.
bool computeParameterCovariance(const KernelState& state, int heldLogic, ExperimentEvaluator& evaluator,
                                Console& console, ParameterCovariance& out);

}  // namespace talvor
