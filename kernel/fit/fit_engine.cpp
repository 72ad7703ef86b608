/*
 * Fits the shared parameter vector to every time-domain curve by damped least squares. Fit builds
 * an Engine whose run loop alternates an evaluation pass with solve and trial steps. The pass
 * computes each experiment's model and its local and global chi-square, and adds finite-difference
 * derivatives into normal equations indexed by logic number. Solve scales and damps those
 * equations and takes the step by SVD; BOUNDS checks the trial vector, and trialPass judges it by
 * the global chi-square. Acceptance divides the damping by ten and starts a new pass; rejection
 * multiplies it by ten and solves again from the same equations.
 */
#include "kernel/fit/fit_engine.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/fit/bounds.h"
#include "kernel/fit/svd_solver.h"

namespace talvor {
namespace {

constexpr int kLeading = kMaxParameters;  // leading dimension of the matrices handed to the SVD
// Consecutive rejected trial steps allowed; the eleventh in a row ends the fit, and any accepted
// step resets the count.
constexpr int kMaxRejections = 10;
// Tenfold damping per violation: beyond 45 violations even a damping of 1e-6 is past float range.
constexpr int kMaxBoundViolations = 45;
// Derivative step used when derivativeEpsilon times the parameter gives 0, e.g. for a parameter of
// 0.
constexpr float kFallbackStep = 0.01f;

// Gradient and curvature by logic number, and the scaled, damped system of the solve.
struct NormalEquations {
  // Indexed by logic number from 1, while rhs and singular are indexed from 0 by i-1. A logic
  // number shared by several experiments sums their contributions here and in curvature, which is
  // what ties the experiments into one fit.
  std::array<float, kMaxParameters + 1> gradient{};
  std::array<float, kLeading * kLeading> curvature{};  // column-major, (i, j) at (i-1) + (j-1)*61
  // Rebuilt from curvature on every solve, so a re-solve with a new damping always starts from the
  // same equations.
  std::array<float, kLeading * kLeading> scaled{};
  std::array<float, kMaxParameters> rhs{};
  std::array<float, 3 * kLeading> singular{};
  ParameterVector delta{};

  float& a(int i, int j) { return curvature[static_cast<size_t>((i - 1) + (j - 1) * kLeading)]; }
  float& s(int i, int j) { return scaled[static_cast<size_t>((i - 1) + (j - 1) * kLeading)]; }
};

// Per-experiment work of one evaluation pass.
struct ExperimentWork {
  ModelValues model{};
  ModelValues plus{};
  ModelValues minus{};
  // One buffer for all experiments: derivative[j][i] is slot j at point i, so derivatives and
  // accumulate must run for one experiment before the next overwrites it.
  std::array<std::array<float, kMaxPoints + 1>, kMaxLocalParameters + 1> derivative{};
};

class Engine {
 public:
  Engine(KernelState& state, FitState& fit, ExperimentEvaluator& evaluator, Console& console,
         IterationCallback* callback)
      : state_(state),
        settings_(state.settings),
        fit_(fit),
        evaluator_(evaluator),
        console_(console),
        callback_(callback) {}

  // Sets n_ from the parameter count and returns how the fit ended; the Engine holds no result of
  // its own beyond fit_ and state_.
  FitEnd run();

 private:
  enum class Pass { kDone, kQuit, kFatal };

  Pass evaluationPass(bool& stopRequested);
  bool evaluate(int e, const ParameterVector& p, ModelValues& out);
  bool derivatives(int e, int slots);
  void accumulate(int e, int slots);
  bool solve();
  bool trialPass(const ParameterVector& trial, float& chi, std::array<float, kMaxExperiments + 1>& local);
  bool stopCommanded(bool& quit);
  int slotDescriptorFixed(int e, int j) const;

  KernelState& state_;
  const KernelSettings& settings_;
  FitState& fit_;
  ExperimentEvaluator& evaluator_;
  Console& console_;
  IterationCallback* callback_;
  NormalEquations eq_;
  ExperimentWork work_;
  int n_ = 0;
};

// Every model evaluation, including derivative and trial ones, is counted in fit_.evaluations.
bool Engine::evaluate(int e, const ParameterVector& p, ModelValues& out) {
  ++fit_.evaluations;
  return evaluator_.evaluate(e, p, out);
}

int Engine::slotDescriptorFixed(int e, int j) const {
  const ParameterSlot& slot = state_.experiment[e].slots[j];
  return state_.parameters.descriptorHasFix(slot.descriptor) ? 1 : 0;
}

// The caller may stop a fit between experiments of an evaluation pass.
bool Engine::stopCommanded(bool& quit) {
  quit = false;
  if (callback_ == nullptr) return false;
  switch (callback_->poll()) {
    case FitCommand::kContinue:
      return false;
    case FitCommand::kQuit:
      console_.line(ListLine() << "Aborting GLOBAL KERNEL without saving results...");
      quit = true;
      return true;
    case FitCommand::kStopAndSave:
      console_.line(ListLine() << "Stopping GLOBAL KERNEL and saving results...");
      return true;
  }
  return false;
}

// Fixed slots and the slot a confidence scan holds get a zero column, so they add nothing to the
// gradient or curvature and their step stays 0. Example: epsilon 0.001 and p = 2 give h = 0.002,
// and the central difference divides plus minus minus by 0.004; a negative p gives a negative h,
// which the division follows.
bool Engine::derivatives(int e, int slots) {
  ExperimentWork& out = work_;
  const CurveData& curve = state_.curve[state_.experiment[e].timeDomainIndex];
  ParameterVector& p = state_.parameters.value;
  ParameterVector shifted = p;
  for (int j = 1; j <= slots; ++j) {
    auto& column = out.derivative[j];
    const int logic = state_.experiment[e].slots[j].logic;
    if (slotDescriptorFixed(e, j) != 0 || logic == fit_.heldLogic) {
      column.fill(0.0f);
    } else {
      // A zero or negative epsilon, like a parameter of 0, takes the fallback step.
      float h = settings_.derivativeEpsilon > 0.0f ? settings_.derivativeEpsilon * p[logic] : 0.0f;
      if (h == 0.0f) h = kFallbackStep;
      // The perturbation works on a copy so that the parameter comes back bit for bit.
      shifted[logic] = p[logic] + h;
      if (!evaluate(e, shifted, out.plus)) return false;
      if (settings_.forwardDifference) {
        // Forward differences reuse the model values of the current pass, saving one evaluation
        // per slot.
        for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) column[i] = (out.plus[i] - out.model[i]) / h;
      } else {
        shifted[logic] = p[logic] - h;
        if (!evaluate(e, shifted, out.minus)) return false;
        for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) column[i] = (out.plus[i] - out.minus[i]) / (2.0f * h);
      }
      shifted[logic] = p[logic];
    }
    if (settings_.debugEcho && !console_.discardsLines())
      for (int i = curve.firstPoint; i <= curve.lastPoint; ++i)
        console_.line(ListLine() << "Deriv. of " << i << j << " = " << column[i]);
  }
  return true;
}

// Adds w (y - model) dy/dp_j to the gradient and w dy/dp_j dy/dp_j2 to both triangle entries of
// the curvature, for every pair of slots j2 <= j.
void Engine::accumulate(int e, int slots) {
  const ExperimentWork& work = work_;
  const CurveData& curve = state_.curve[state_.experiment[e].timeDomainIndex];
  if (settings_.performTrace) console_.line(ListLine() << "Beginning normal equation setup...");
  for (int j = 1; j <= slots; ++j) {
    const int l = state_.experiment[e].slots[j].logic;
    const auto& dj = work.derivative[j];
    float g = 0.0f;
    for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
      const DataPoint& pt = curve.points[i];
      // Points whose y is not above zero add nothing to the gradient.
      if (pt.y > 0.0f) g += pt.w * (pt.y - work.model[i]) * dj[i];
    }
    eq_.gradient[l] += g;
    for (int j2 = 1; j2 <= j; ++j2) {
      const int l2 = state_.experiment[e].slots[j2].logic;
      const auto& dj2 = work.derivative[j2];
      float sum = 0.0f;
      for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) sum += curve.points[i].w * dj[i] * dj2[i];
      eq_.a(l, l2) += sum;
      eq_.a(l2, l) = eq_.a(l, l2);
    }
  }
}

// stopRequested entering true, as run passes it for starting values out of bounds, skips polling,
// derivatives and accumulation, so the pass only reports chi-squares.
Engine::Pass Engine::evaluationPass(bool& stopRequested) {
  eq_.gradient.fill(0.0f);
  // Only the leading n x n block is ever accumulated or solved.
  for (int j = 1; j <= n_; ++j) std::fill_n(&eq_.a(1, j), n_, 0.0f);
  float global = 0.0f;
  int pointsMinusOne = 0;
  for (int e = 1; e <= state_.experimentCount; ++e) {
    const ExperimentRecord& ex = state_.experiment[e];
    // Experiments that are not time-domain add neither chi-square nor points to the degrees of
    // freedom.
    if (!ex.isTimeDomain()) continue;
    if (!stopRequested) {
      bool quit = false;
      if (stopCommanded(quit)) {
        // A quit leaves at once, with the chi-squares of this pass incomplete.
        if (quit) return Pass::kQuit;
        stopRequested = true;
      }
    }
    const CurveData& curve = state_.curve[ex.timeDomainIndex];
    if (!evaluate(e, state_.parameters.value, work_.model)) return Pass::kFatal;
    // Values that every later step starts from must be numbers: a fit from NaN or an infinity
    // would report a complete analysis of nothing.
    for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
      if (!std::isfinite(work_.model[i])) {
        console_.errorLine(ListLine() << "Experiment # " << e << ", point # " << i
                                      << ": the model value is not a finite number at the current parameter values.");
        return Pass::kFatal;
      }
    }
    if (!console_.discardsLines())
      for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) console_.line(ListLine() << work_.model[i] << i);
    float sum = 0.0f;
    const float chi = experimentChiSquare(state_, e, work_.model, sum);
    if (!std::isfinite(sum)) {
      // Finds the first point where the running sum stops being finite; if none does before the
      // last point, the last point is named.
      int point = curve.firstPoint;
      for (float partial = 0.0f; point < curve.lastPoint; ++point) {
        const float r = curve.points[point].y - work_.model[point];
        partial += curve.points[point].w * r * r;
        if (!std::isfinite(partial)) break;
      }
      console_.errorLine(ListLine() << "Experiment # " << e << ", point # " << point
                                    << ": the chi-square is not a finite number at the current parameter values.");
      return Pass::kFatal;
    }
    global += sum;
    pointsMinusOne += curve.lastPoint - curve.firstPoint;
    fit_.localChiSquare[e] = chi;
    console_.line(ListLine() << "Local chisquare for curve " << e << " = " << chi);
    // After S the pass only completes the chi-squares of the values that will be reported.
    if (stopRequested) continue;
    const int slots = ex.slotCount();
    if (!derivatives(e, slots)) return Pass::kFatal;
    accumulate(e, slots);
  }
  // Example: two curves of 100 points give pointsMinusOne = 198; with n_ = 10 and 2 fixed, nu =
  // 190 and the global chi-square is the weighted sum divided by 190.
  int nu = pointsMinusOne + state_.parameters.fixedCount() - n_;
  if (nu <= 0) nu = 1;
  fit_.degreesOfFreedom = nu;
  fit_.chiSquare = global / static_cast<float>(nu);
  console_.line(ListLine() << "Global chisquare iteration # " << fit_.iteration << " = " << fit_.chiSquare);
  console_.flush();
  return Pass::kDone;
}

// Scales the normal equations by their diagonal, adds the damping and solves them by SVD,
// dropping singular values below the threshold. Fills eq_.delta; false when the decomposition
// failed.
bool Engine::solve() {
  if (settings_.performTrace) console_.line(ListLine() << "Beginning reduced eqn. set-up...");
  std::array<float, kMaxParameters + 1> root{};
  // root holds sqrt of each positive diagonal entry, used after the solve to undo the scaling.
  for (int i = 1; i <= n_; ++i) root[i] = eq_.a(i, i) > 0.0f ? std::sqrt(eq_.a(i, i)) : 0.0f;
  for (int i = 1; i <= n_; ++i) {
    eq_.rhs[i - 1] = eq_.a(i, i) == 0.0f ? 0.0f : eq_.gradient[i] / std::sqrt(eq_.a(i, i));
    if (settings_.debugEcho) console_.line(ListLine() << "rgrad of " << i << " = " << eq_.rhs[i - 1]);
  }
  for (int i = 1; i <= n_; ++i) {
    for (int j = 1; j <= i; ++j) {
      float v = 0.0f;
      if (eq_.a(i, i) > 0.0f && eq_.a(j, j) > 0.0f) {
        v = eq_.a(i, j) / std::sqrt(eq_.a(i, i) * eq_.a(j, j));
      } else if (settings_.debugEcho) {
        console_.line(ListLine() << "zero here." << eq_.a(i, i) << eq_.a(j, j) << i << j);
      }
      eq_.s(i, j) = v;
      eq_.s(j, i) = v;
    }
    // Each diagonal becomes 1 + flamde, so a larger damping shortens the step towards a scaled
    // gradient step; a parameter with no curvature keeps a zero row.
    eq_.s(i, i) = eq_.a(i, i) > 0.0f ? 1.0f + fit_.flamde : 0.0f;
  }
  if (settings_.debugEcho)
    for (int i = 1; i <= n_; ++i)
      for (int j = 1; j <= n_; ++j) console_.line(ListLine() << "rcurv of " << i << j << " = " << eq_.s(i, j));

  int error = 0;
  SVDSolver(eq_.scaled.data(), kLeading, n_, n_, eq_.rhs.data(), 1, 1, eq_.singular.data(), error, console_);
  if (error != 0) {
    console_.errorLine(ListLine() << "WARNING!!!");
    console_.errorLine(ListLine() << "Error in subroutine svdrs causing HALT.");
    return false;
  }
  eq_.delta.fill(0.0f);
  // delta is the sum over kept j of column j of eq_.scaled times rhs[j-1] divided by singular
  // value j; each dropped value is announced with its index.
  for (int j = 1; j <= n_; ++j) {
    const float sv = eq_.singular[static_cast<size_t>(j - 1)];
    // Zero singular values are dropped whatever the threshold says.
    if (!(sv >= settings_.svdThreshold) || sv <= 0.0f) {
      console_.line(" SVD:" + formatI(j, 3));
      continue;
    }
    const float coefficient = eq_.rhs[static_cast<size_t>(j - 1)] / sv;
    for (int i = 1; i <= n_; ++i) eq_.delta[i] += eq_.s(i, j) * coefficient;
  }
  for (int i = 1; i <= n_; ++i)
    if (eq_.a(i, i) != 0.0f) eq_.delta[i] /= root[i];
  return true;
}

bool Engine::trialPass(const ParameterVector& trial, float& chi, std::array<float, kMaxExperiments + 1>& local) {
  chi = 0.0f;
  for (int e = 1; e <= state_.experimentCount; ++e) {
    const ExperimentRecord& ex = state_.experiment[e];
    if (!ex.isTimeDomain()) continue;
    if (!evaluate(e, trial, work_.model)) return false;
    float sum = 0.0f;
    local[e] = experimentChiSquare(state_, e, work_.model, sum);
    chi += sum;
  }
  // Divided by the degrees of freedom of the last evaluation pass, so the trial value compares
  // directly with fit_.chiSquare.
  chi /= static_cast<float>(fit_.degreesOfFreedom);
  return true;
}

FitEnd Engine::run() {
  n_ = state_.parameters.count;
  fit_.failures = 0;

  // Starting values outside their bounds would make every trial a violation: report the
  // chi-squares of those values and end.
  int outside = 0;
  // firstOutOfBounds leaves the damping and the remembered P2 as they are, unlike BOUNDS.
  if (firstOutOfBounds(state_, state_.parameters.value, outside)) {
    console_.errorLine(ListLine() << "Parameter of " << outside << " = " << state_.parameters.value[outside]
                                  << " is outside its bounds; the fit cannot improve it.");
    bool noDerivatives = true;
    const Pass pass = evaluationPass(noDerivatives);
    return pass == Pass::kFatal ? FitEnd::kFatal : FitEnd::kNoImprovement;
  }

  for (;;) {
    bool stopRequested = false;
    const Pass pass = evaluationPass(stopRequested);
    if (pass == Pass::kQuit) return FitEnd::kQuit;
    if (pass == Pass::kFatal) return FitEnd::kFatal;
    if (callback_ != nullptr) callback_->evaluated();
    if (stopRequested) return FitEnd::kStoppedByUser;
    // Checked after the stop return, so a stopped fit reports its values even with a chi-square
    // that is not finite.
    if (!std::isfinite(fit_.chiSquare)) {
      console_.errorLine(ListLine() << "The global chi-square is not a finite number at the current parameter values.");
      return FitEnd::kFatal;
    }
    // The local chi-squares of the accepted values, restored on every exit that keeps those
    // values.
    const auto acceptedLocal = fit_.localChiSquare;

    for (;;) {  // solve and trial until a step is accepted or the fit ends
      ParameterVector trial = state_.parameters.value;
      // Each bound violation multiplies the damping by ten to shorten the step. A damping of 0
      // stays 0 and a damping grown beyond float range shortens nothing, so the loop is
      // bounded: then no step within the bounds can be found and the fit ends as it stands.
      for (int violations = 0;; ++violations) {
        if (!solve()) return FitEnd::kDecompositionFailed;
        for (int i = 1; i <= n_; ++i) {
          // The parameter a confidence scan holds keeps its grid value exactly.
          trial[i] = i == fit_.heldLogic ? state_.parameters.value[i] : state_.parameters.value[i] + eq_.delta[i];
          if (settings_.debugEcho) console_.line(ListLine() << "C p v try: " << i << trial[i] << eq_.delta[i]);
        }
        // BOUNDS returns true on a violation, having already multiplied flamde by ten; the loop
        // then solves again with that damping.
        if (!BOUNDS(state_, trial, fit_.flamde, console_)) break;
        if (fit_.flamde == 0.0f || !std::isfinite(fit_.flamde) || violations >= kMaxBoundViolations) {
          fit_.localChiSquare = acceptedLocal;
          console_.errorLine(
              ListLine() << "Every trial step violates a parameter bound and the damping factor flamde = "
                         << fit_.flamde << " cannot shorten it: the fit ends with the values reached.");
          return FitEnd::kBoundsBlocked;
        }
      }
      if (settings_.debugEcho) console_.line(ListLine() << "Checking for new chisquare...");
      float trialChi = 0.0f;
      std::array<float, kMaxExperiments + 1> trialLocal{};
      // trialPass writes only into trialChi and trialLocal, so a rejected trial leaves fit_ as it
      // was.
      if (!trialPass(trial, trialChi, trialLocal)) return FitEnd::kFatal;
      const float change = trialChi - fit_.chiSquare;
      if (settings_.printIntermediate) {
        console_.line(ListLine() << "chisqr change =" << change);
        console_.line(ListLine() << "new global chisquare =  " << trialChi);
      }
      // A decrease no larger than smallestChange ends the fit without taking the trial step.
      // Example: 1.2345 to 1.2340 with smallestChange 0.001 converges at the values that gave
      // 1.2345.
      if (change < 0.0f && std::fabs(change) <= settings_.smallestChange) {
        fit_.localChiSquare = acceptedLocal;
        return FitEnd::kConverged;
      }
      if (change < 0.0f) {
        state_.parameters.value = trial;
        if (settings_.printIntermediate)
          for (int i = 1; i <= n_; ++i) console_.line(ListLine() << "current param. vector =  " << i << trial[i]);
        ++fit_.iteration;
        fit_.failures = 0;
        fit_.flamde /= 10.0f;
        console_.line("");
        if (!settings_.automaticMode) console_.line(ListLine() << "flamde = " << fit_.flamde);
        // Example: with maxIterations 20 and iteration starting at 1, the twentieth accepted step
        // makes it 21 and ends the fit. The trial's chi-squares are copied because no further pass
        // will compute them.
        if (fit_.iteration > settings_.maxIterations) {
          fit_.chiSquare = trialChi;
          fit_.localChiSquare = trialLocal;
          return FitEnd::kIterationLimit;
        }
        break;  // next evaluation pass
      }
      ++fit_.failures;
      if (fit_.failures > kMaxRejections) {
        fit_.localChiSquare = acceptedLocal;
        return FitEnd::kNoImprovement;
      }
      // The next solve uses the same equations with ten times the damping.
      fit_.flamde *= 10.0f;
      if (!settings_.automaticMode) console_.line(ListLine() << fit_.flamde);
    }
  }
}

std::string fitEndMessage(FitEnd end, const FitState& fit) {
  switch (end) {
    case FitEnd::kConverged:
      return "Converged: the global chi-square changed by less than the smallest change.";
    case FitEnd::kIterationLimit:
      // iteration - 1 is the count of accepted steps when the caller started iteration at 1.
      return "Stopped after the maximum number of iterations (" + std::to_string(fit.iteration - 1) + ").";
    case FitEnd::kNoImprovement:
      return "Stopped: no trial step lowered the global chi-square.";
    case FitEnd::kDecompositionFailed:
      return "Stopped: the singular value decomposition failed.";
    case FitEnd::kBoundsBlocked:
      return "Stopped: every trial step violated a parameter bound.";
    case FitEnd::kStoppedByUser:
      return "Stopped on request; the values reached are kept.";
    case FitEnd::kQuit:
      return "Quit on request; no results.";
    case FitEnd::kFatal:
      return "Ended by an error in the model evaluation.";
  }
  return "";
}

}  // namespace

// Sums w r^2 over every point of the curve, whatever y is, and returns that sum divided by the
// local degrees of freedom; the raw sum goes back through `sum`.
float experimentChiSquare(const KernelState& state, int experiment, const ModelValues& model, float& sum) {
  const CurveData& curve = state.curve[state.experiment[experiment].timeDomainIndex];
  sum = 0.0f;
  for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
    const float r = curve.points[i].y - model[i];
    sum += curve.points[i].w * r * r;
  }
  int slots = 0, fixedSlots = 0;
  countSlots(state, experiment, slots, fixedSlots);
  return sum / static_cast<float>(localDegreesOfFreedom(curve.lastPoint - curve.firstPoint + 1, slots, fixedSlots));
}

int localDegreesOfFreedom(int points, int slots, int fixedSlots) {
  // Example: 50 points, 6 slots and 2 fixed give 49 - 4 = 45; a result of 0 or less becomes 1.
  const int nu = (points - 1) - (slots - fixedSlots);
  return nu <= 0 ? 1 : nu;
}

void countSlots(const KernelState& state, int experiment, int& slots, int& fixedSlots) {
  const ExperimentRecord& ex = state.experiment[experiment];
  slots = ex.slotCount();
  fixedSlots = 0;
  for (int j = 1; j <= slots; ++j)
    if (state.parameters.descriptorHasFix(ex.slots[j].descriptor)) ++fixedSlots;
}

FitOutcome Fit(KernelState& state, FitState& fit, ExperimentEvaluator& evaluator, Console& console,
               IterationCallback* callback) {
  // The work arrays are large: keep them off the caller's stack (the library runs on the
  // desktop program's thread). This is the fit's only allocation.
  auto engine = std::make_unique<Engine>(state, fit, evaluator, console, callback);
  // Runs before the first evaluation, once per call of Fit.
  evaluator.beginFit();
  FitOutcome summary;
  summary.end = engine->run();
  summary.message = fitEndMessage(summary.end, fit);
  return summary;
}

}  // namespace talvor
