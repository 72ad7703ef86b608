#include "kernel/fit/parameter_covariance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"

namespace talvor {
namespace {

// One central difference per column, at a step that moves the model by about 5 % of its largest
// value: the rounding of 32-bit model values (about 6e-8 of F) then costs about 1e-6 of the
// column's largest derivative whatever the parameter's size. The slope that sizes the step comes
// from one forward step from the values, whose model is computed anyway for the residuals.
constexpr double kPilotRelativeStep = 1.0e-2;
constexpr double kPilotStepAtZero = 1.0e-2;
constexpr double kModelChange = 5.0e-2;
// Where the model bends within that step (its second difference beyond kBend of the first), the
// truncation, about the square of that share over six, would pass 1e-4: the step is shrunk until
// it bends no more.
constexpr double kBend = 2.0e-2;
constexpr int kMaxStepTrials = 4;

constexpr int kSide = ParameterCovariance::kSide;

// Symmetric eigen-decomposition by cyclic Jacobi rotations: a (m x m, row-major) becomes
// diagonal with the eigenvalues, v holds the eigenvectors in its columns.
void jacobiEigen(std::vector<double>& a, std::vector<double>& v, int m) {
  v.assign(static_cast<size_t>(m * m), 0.0);
  for (int i = 0; i < m; ++i) v[static_cast<size_t>(i * m + i)] = 1.0;
  auto A = [&](int i, int j) -> double& { return a[static_cast<size_t>(i * m + j)]; };
  auto V = [&](int i, int j) -> double& { return v[static_cast<size_t>(i * m + j)]; };
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 0; i < m; ++i) {
      diag += A(i, i) * A(i, i);
      for (int j = i + 1; j < m; ++j) off += A(i, j) * A(i, j);
    }
    if (off <= 1e-30 * diag) return;
    for (int p = 0; p < m; ++p) {
      for (int q = p + 1; q < m; ++q) {
        if (A(p, q) == 0.0) continue;
        const double theta = (A(q, q) - A(p, p)) / (2.0 * A(p, q));
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0);
        const double s = t * c;
        for (int k = 0; k < m; ++k) {
          const double akp = A(k, p), akq = A(k, q);
          A(k, p) = c * akp - s * akq;
          A(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < m; ++k) {
          const double apk = A(p, k), aqk = A(q, k);
          A(p, k) = c * apk - s * aqk;
          A(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < m; ++k) {
          const double vkp = V(k, p), vkq = V(k, q);
          V(k, p) = c * vkp - s * vkq;
          V(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
}

class CovarianceBuilder {
 public:
  CovarianceBuilder(const KernelState& state, int held, ExperimentEvaluator& evaluator, ParameterCovariance& out)
      : state_(state), held_(held), evaluator_(evaluator), out_(out), curvature_(kSide * kSide, 0.0) {}

  bool accumulate();
  void invert(Console& console);

 private:
  double& c(int i, int j) { return curvature_[static_cast<size_t>(i * kSide + j)]; }
  bool slotIsFree(int e, int j) const {
    const ParameterSlot& slot = state_.experiment[e].slots[j];
    return slot.logic != held_ && !state_.parameters.descriptorHasFix(slot.descriptor);
  }
  bool derivative(int e, int logic, std::array<double, kMaxPoints + 1>& column);

  const KernelState& state_;
  int held_;
  ExperimentEvaluator& evaluator_;
  ParameterCovariance& out_;
  std::vector<double> curvature_;
  std::array<double, kSide> gradient_{};
  ModelValues base_{}, plus_{}, minus_{};
};

// The derivative of the model of experiment e in P(logic), by one central difference; base_
// holds the model at the values. The perturbed values are rounded to float before use, so the
// step divided by is the one taken.
bool CovarianceBuilder::derivative(int e, int logic, std::array<double, kMaxPoints + 1>& column) {
  ParameterVector p = state_.parameters.value;
  const double p0 = p[logic];
  const double magnitude = std::fabs(p0);
  const CurveData& curve = state_.curve[state_.experiment[e].timeDomainIndex];
  const float pilot = static_cast<float>(p0 + (p0 != 0.0 ? kPilotRelativeStep * magnitude : kPilotStepAtZero));
  p[logic] = pilot;
  if (!evaluator_.evaluate(e, p, plus_)) return false;
  double model = 0.0, slope = 0.0;
  for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
    model = std::max(model, std::fabs(static_cast<double>(base_[i])));
    slope = std::max(slope, std::fabs(static_cast<double>(plus_[i]) - static_cast<double>(base_[i])));
  }
  slope /= static_cast<double>(pilot) - p0;
  double h = p0 != 0.0 ? kPilotRelativeStep * magnitude : kPilotStepAtZero;
  if (slope > 0.0 && model > 0.0 && std::isfinite(slope))
    h = std::min(kModelChange * model / slope, std::max(magnitude, 1.0));
  // Never so small that p +- h round to the same float.
  h = std::max(h, 64.0 * std::numeric_limits<float>::epsilon() * std::max(magnitude, 1e-30));
  const double smallest = 64.0 * std::numeric_limits<float>::epsilon() * std::max(magnitude, 1e-30);
  for (int trial = 0;; ++trial) {
    // Never so small that p +- h round to the same float.
    h = std::max(h, smallest);
    const float up = static_cast<float>(p0 + h);
    const float down = static_cast<float>(p0 - h);
    p[logic] = up;
    if (!evaluator_.evaluate(e, p, plus_)) return false;
    p[logic] = down;
    if (!evaluator_.evaluate(e, p, minus_)) return false;
    const double step = (static_cast<double>(up) - static_cast<double>(down)) / 2.0;
    double first = 0.0, second = 0.0;
    for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
      const double f = static_cast<double>(plus_[i]), b = static_cast<double>(minus_[i]);
      column[i] = (f - b) / (2.0 * step);
      first = std::max(first, std::fabs(f - b));
      second = std::max(second, std::fabs(f + b - 2.0 * static_cast<double>(base_[i])));
    }
    // The second difference against the first is about the step over the scale on which the
    // model bends; the central difference's truncation is about the square of that over six.
    const double bend = first > 0.0 ? second / first : 0.0;
    if (trial + 1 >= kMaxStepTrials || !(bend > kBend) || h <= smallest) return true;
    h *= std::max(kBend / bend, 1.0 / 16.0) / 2.0;
  }
}

bool CovarianceBuilder::accumulate() {
  const int n = state_.parameters.count;
  for (int e = 1; e <= state_.experimentCount; ++e) {
    const ExperimentRecord& ex = state_.experiment[e];
    if (!ex.isTimeDomain()) continue;
    // The experiment's free logic numbers, each once however many free slots carry it.
    std::array<int, kMaxSlots + 1> logic{};
    int count = 0;
    const int slots = ex.slotCount();
    for (int j = 1; j <= slots; ++j) {
      if (!slotIsFree(e, j)) continue;
      const int l = ex.slots[j].logic;
      if (l < 1 || l > n) continue;
      bool seen = false;
      for (int k = 1; k <= count; ++k) seen = seen || logic[k] == l;
      if (!seen) logic[++count] = l;
      out_.free[l] = true;
    }
    const CurveData& curve = state_.curve[ex.timeDomainIndex];
    if (!evaluator_.evaluate(e, state_.parameters.value, base_)) return false;
    auto columns = std::make_unique<std::array<std::array<double, kMaxPoints + 1>, kMaxSlots + 1>>();
    for (int k = 1; k <= count; ++k)
      if (!derivative(e, logic[k], (*columns)[k])) return false;
    std::array<double, kMaxPoints + 1> residual{};
    for (int i = curve.firstPoint; i <= curve.lastPoint; ++i) {
      const double w = curve.points[i].w;
      residual[i] = static_cast<double>(curve.points[i].y) - static_cast<double>(base_[i]);
      out_.sumOfSquares += w * residual[i] * residual[i];
      if (w > 0.0) ++out_.weightedPoints;
    }
    for (int a = 1; a <= count; ++a) {
      double sum = 0.0;
      for (int i = curve.firstPoint; i <= curve.lastPoint; ++i)
        sum += static_cast<double>(curve.points[i].w) * residual[i] * (*columns)[a][i];
      gradient_[logic[a]] += sum;
    }
    for (int a = 1; a <= count; ++a) {
      for (int b = 1; b <= a; ++b) {
        double sum = 0.0;
        for (int i = curve.firstPoint; i <= curve.lastPoint; ++i)
          sum += static_cast<double>(curve.points[i].w) * (*columns)[a][i] * (*columns)[b][i];
        c(logic[a], logic[b]) += sum;
        if (a != b) c(logic[b], logic[a]) += sum;
      }
    }
  }
  return true;
}

std::string logicList(const std::vector<int>& logic) {
  std::string text;
  for (int l : logic) text += " " + std::to_string(l);
  return text;
}

void CovarianceBuilder::invert(Console& console) {
  const int n = state_.parameters.count;
  std::vector<int> candidates;
  std::vector<int> vanishing;
  for (int l = 1; l <= n; ++l) {
    if (!out_.free[l]) continue;
    if (c(l, l) > 0.0 && std::isfinite(c(l, l)))
      candidates.push_back(l);
    else
      vanishing.push_back(l);
  }
  out_.undetermined = vanishing;
  out_.predictedDecrease = 0.0;
  if (!vanishing.empty())
    console.line(ListLine() << "Covariance: the data do not determine parameters" << logicList(vanishing));
  const int m = static_cast<int>(candidates.size());
  if (m == 0) return;
  // Unit-diagonal form, so that the condition reflects correlation rather than units.
  std::vector<double> a(static_cast<size_t>(m * m)), v;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) {
      const int li = candidates[static_cast<size_t>(i)], lj = candidates[static_cast<size_t>(j)];
      a[static_cast<size_t>(i * m + j)] = c(li, lj) / std::sqrt(c(li, li) * c(lj, lj));
    }
  bool finite = true;
  for (double x : a) finite = finite && std::isfinite(x);
  if (!finite) {
    console.line(ListLine() << "Covariance: the curvature of parameters" << logicList(candidates)
                            << " is not a number; no standard errors for them.");
    out_.undetermined.insert(out_.undetermined.end(), candidates.begin(), candidates.end());
    std::sort(out_.undetermined.begin(), out_.undetermined.end());
    out_.predictedDecrease = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  jacobiEigen(a, v, m);
  auto V = [&](int i, int k) { return v[static_cast<size_t>(i * m + k)]; };
  auto lambda = [&](int k) { return a[static_cast<size_t>(k * m + k)]; };
  double largest = 0.0;
  for (int k = 0; k < m; ++k) largest = std::max(largest, lambda(k));
  std::vector<bool> strong(static_cast<size_t>(m)), involved(static_cast<size_t>(m), false);
  for (int k = 0; k < m; ++k) {
    strong[static_cast<size_t>(k)] = lambda(k) >= kMinReciprocalCondition * largest && lambda(k) > 0.0;
    if (strong[static_cast<size_t>(k)]) continue;
    for (int i = 0; i < m; ++i)
      if (std::fabs(V(i, k)) >= kInvolvement) involved[static_cast<size_t>(i)] = true;
  }
  std::vector<int> named;
  for (int i = 0; i < m; ++i) {
    const int li = candidates[static_cast<size_t>(i)];
    if (involved[static_cast<size_t>(i)]) {
      named.push_back(li);
      continue;
    }
    out_.determined[li] = true;
    out_.order[++out_.count] = li;
  }
  if (!named.empty())
    console.line(ListLine() << "Covariance: the curvature is singular or ill-conditioned in parameters"
                            << logicList(named) << "; no standard errors for them.");
  out_.undetermined.insert(out_.undetermined.end(), named.begin(), named.end());
  std::sort(out_.undetermined.begin(), out_.undetermined.end());

  // The pseudo-inverse over the determined subspace (the strong eigenvectors), taken back from
  // the unit-diagonal form; and g^T A^+ g in the same form, g scaled like A.
  for (int i = 0; i < m; ++i) {
    const int li = candidates[static_cast<size_t>(i)];
    if (!out_.determined[li]) continue;
    for (int j = 0; j < m; ++j) {
      const int lj = candidates[static_cast<size_t>(j)];
      if (!out_.determined[lj]) continue;
      double sum = 0.0;
      for (int k = 0; k < m; ++k)
        if (strong[static_cast<size_t>(k)]) sum += V(i, k) * V(j, k) / lambda(k);
      out_.at(li, lj) = sum / std::sqrt(c(li, li) * c(lj, lj));
    }
  }
  for (int k = 0; k < m; ++k) {
    if (!strong[static_cast<size_t>(k)]) continue;
    double projection = 0.0;
    for (int i = 0; i < m; ++i) {
      const int li = candidates[static_cast<size_t>(i)];
      projection += V(i, k) * gradient_[li] / std::sqrt(c(li, li));
    }
    out_.predictedDecrease += projection * projection / lambda(k);
  }
}

}  // namespace

double ParameterCovariance::standardError(int logic) const {
  if (logic < 1 || logic >= kSide || !determined[logic] || !(at(logic, logic) >= 0.0))
    return std::numeric_limits<double>::quiet_NaN();
  return std::sqrt(at(logic, logic));
}

double ParameterCovariance::correlation(int l1, int l2) const {
  return at(l1, l2) / (standardError(l1) * standardError(l2));
}

bool computeParameterCovariance(const KernelState& state, int heldLogic, ExperimentEvaluator& evaluator,
                                Console& console, ParameterCovariance& out) {
  out = ParameterCovariance{};
  auto builder = std::make_unique<CovarianceBuilder>(state, heldLogic, evaluator, out);
  if (!builder->accumulate()) return false;
  builder->invert(console);
  return true;
}

}  // namespace talvor
