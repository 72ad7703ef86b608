#pragma once
// Global fit: a damped, scaled Gauss-Newton (Marquardt) search over all experiments at once.
// Parameters shared through a logic number are one fitted quantity; the damped normal equations
// are solved by singular value decomposition with a threshold, every trial vector is checked
// against the parameter bounds, and a step is accepted only when the global chi-square falls.
//
// The engine sees the model only through ExperimentEvaluator, so it fits a plain function as
// readily as the equilibrium model.

#include <array>
#include <string>

#include "kernel/model/kernel_data.h"

namespace talvor {

class Console;

using ParameterVector = std::array<float, kMaxParameters + 1>;
using ModelValues = std::array<float, kMaxPoints + 1>;

// Computes the model of one experiment at a parameter vector.
class ExperimentEvaluator {
 public:
  virtual ~ExperimentEvaluator() = default;
  // Fills model(1..N) for experiment `experiment` at `p`. Returns false when the run must stop
  // (the evaluator has printed why).
  virtual bool evaluate(int experiment, const ParameterVector& p, ModelValues& model) = 0;
  // Called at the start of every fit: whatever the evaluator kept from earlier evaluations to
  // speed up later ones is dropped, so that a fit's results never depend on what ran before.
  virtual void beginFit() {}
};

// What the operator (or a desktop Cancel) wants, asked between experiments of every evaluation
// pass. The fit never reads a keyboard: the caller decides how a request arrives.
enum class FitCommand {
  kContinue,
  kStopAndSave,  // finish this pass's chi-squares and end with the values reached
  kQuit,         // end now; the run writes no results
};

class IterationCallback {
 public:
  virtual ~IterationCallback() = default;
  virtual FitCommand poll() = 0;
  // After each evaluation pass: fit.iteration and fit.chiSquare are those of the values the
  // iteration starts from.
  virtual void evaluated() {}
};

enum class FitEnd {
  kConverged,
  kIterationLimit,
  kNoImprovement,  // more than ten rejected trials in a row
  kDecompositionFailed,
  kBoundsBlocked,  // no damping could bring a trial step inside the bounds
  kStoppedByUser,  // FitCommand::kStopAndSave: results are saved
  kQuit,           // FitCommand::kQuit: the run ends without results
  kFatal,          // the evaluator asked the run to stop
};

struct FitState {
  int iteration = 1;
  float flamde = 0.0f;
  int failures = 0;
  float chiSquare = 0.0f;  // global chi-square of the current parameter values
  std::array<float, kMaxExperiments + 1> localChiSquare{};
  int degreesOfFreedom = 1;
  int heldLogic = 0;    // logic number held by a confidence scan: no derivative, no change
  int evaluations = 0;  // model evaluations of this fit, for benchmarks
};

// How a fit ended, with a sentence for whoever reports it.
struct FitOutcome {
  FitEnd end = FitEnd::kFatal;
  std::string message;
  // The parameter values and chi-squares left in the state are worth writing.
  bool usable() const { return end != FitEnd::kQuit && end != FitEnd::kFatal; }
};

// Runs evaluation passes and trial steps from the values in state.parameters until an end
// condition. Afterwards state.parameters holds the last accepted values and `fit` the
// chi-squares of exactly those values. `callback`, when given, is polled before each experiment
// of an evaluation pass.
FitOutcome Fit(KernelState& state, FitState& fit, ExperimentEvaluator& evaluator, Console& console,
               IterationCallback* callback = nullptr);

// Weighted sum of squared residuals of an experiment at `model` (into `sum`), and that sum per
// local degree of freedom (returned).
float experimentChiSquare(const KernelState& state, int experiment, const ModelValues& model, float& sum);

// Degrees of freedom of one experiment: points - 1 - free slots, at least 1.
int localDegreesOfFreedom(int points, int slots, int fixedSlots);

// Free and fixed slots of an experiment, from the descriptor texts.
void countSlots(const KernelState& state, int experiment, int& slots, int& fixedSlots);

}  // namespace talvor
