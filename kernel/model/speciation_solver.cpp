#include "kernel/model/speciation_solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvor {

namespace {

// ln(1e-36): an eliminated species whose equilibrium amount would be smaller is returned as 0.
constexpr double kSmallestExponent = -82.89306;

using SpeciesVector = std::array<double, kMaxSpecies + 1>;
using ElementVector = std::array<double, kMaxElements + 1>;
using ElementMatrix = std::array<ElementVector, kMaxElements + 1>;

// Gauss-Jordan elimination of R pi = c in place. A pivot that is exactly zero is exchanged with
// the next row below whose entry in that column is not zero; without one the system is singular.
bool solveElementSystem(ElementMatrix& r, ElementVector& c, int m, ElementVector& pi) {
  for (int k = 1; k <= m; ++k) {
    if (r[k][k] == 0.0) {
      int row = k + 1;
      while (row <= m && r[row][k] == 0.0) ++row;
      if (row > m) return false;
      std::swap(r[k], r[row]);
      std::swap(c[k], c[row]);
    }
    const double pivot = r[k][k];
    for (int j = k; j <= m; ++j) r[k][j] /= pivot;
    c[k] /= pivot;
    for (int i = 1; i <= m; ++i) {
      if (i == k || r[i][k] == 0.0) continue;
      const double factor = r[i][k];
      for (int j = k; j <= m; ++j) r[i][j] -= factor * r[k][j];
      c[i] -= factor * c[k];
    }
  }
  for (int j = 1; j <= m; ++j) pi[j] = c[j];
  return true;
}

// The RAND search itself; also hands back the element potentials of its last step.
SpeciationOutcome solveRand(const SpeciationProblem& problem, std::array<float, kMaxSpecies + 1>& amount,
                            ElementVector& pi) {
  const int n = problem.species;
  const int m = problem.elements;

  std::array<ElementVector, kMaxSpecies + 1> a{};
  SpeciesVector g{};
  SpeciesVector x{};
  SpeciesVector previous{};
  SpeciesVector mu{};
  SpeciesVector d{};
  SpeciesVector y{};
  ElementVector b{};
  ElementVector residual{};
  pi.fill(0.0);
  // order[position] is the species at that position; positions 1..active are the active part.
  std::array<int, kMaxSpecies + 1> order{};

  // The smallest positive starting amount sets the scale of every threshold, so that the same
  // relative accuracy holds from nanomolar to molar totals.
  double q = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double start = problem.start[i];
    if (start > 0.0 && (q == 0.0 || start < q)) q = start;
  }
  if (q == 0.0) q = 1e10;

  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= m; ++j) a[i][j] = problem.coefficient[i][j];
    g[i] = problem.potential[i];
    x[i] = problem.start[i] < q ? q * 1e-6 : static_cast<double>(problem.start[i]);
    mu[i] = g[i] + std::log(x[i]);
    previous[i] = x[i];
    order[i] = i;
  }
  const double tolerance = q * 1e-13;
  const double readmission = std::log(q * 1e-12);

  for (int j = 1; j <= m; ++j) {
    double total = 0.0;
    double present = 0.0;
    for (int i = 1; i <= n; ++i) {
      total += a[i][j] * problem.start[i];
      present += a[i][j] * x[i];
    }
    b[j] = total;
    residual[j] = total - present;
  }

  int active = n;
  bool residualsZero = false;
  SpeciationOutcome outcome = SpeciationOutcome::kConverged;

  for (int iter = 1;;) {
    // Newton step on the element potentials: with dx_i = x_i (-mu_i + sum_j a(i, j) pi_j) the
    // balances are met exactly when sum_k R(j, k) pi_k = r_j + sum_i a(i, j) x_i mu_i.
    ElementMatrix r{};
    ElementVector c{};
    for (int p = 1; p <= active; ++p) {
      const int i = order[p];
      y[i] = x[i] * mu[i];
    }
    for (int j = 1; j <= m; ++j) {
      c[j] = residual[j];
      for (int p = 1; p <= active; ++p) {
        const int i = order[p];
        c[j] += a[i][j] * y[i];
        for (int k = 1; k <= m; ++k) r[j][k] += a[i][j] * a[i][k] * x[i];
      }
    }
    if (!solveElementSystem(r, c, m, pi)) {
      outcome = SpeciationOutcome::kSingular;
      break;
    }

    double largestDecrease = 0.5;
    for (int p = 1; p <= active; ++p) {
      const int i = order[p];
      double sum = 0.0;
      for (int j = 1; j <= m; ++j) sum += a[i][j] * pi[j];
      d[i] = sum - mu[i];
      if (-d[i] > largestDecrease) largestDecrease = -d[i];
    }

    // The full step would drive an amount to zero at step 1 / largestDecrease; stop just short.
    const double limit = 1.0 / largestDecrease;
    double step;
    if (limit > 1.0) {
      step = 1.0;
    } else if (limit <= 0.1) {
      step = limit > 0.01 ? limit * 0.999 : limit * 0.9999;
    } else {
      step = limit * 0.99;
    }

    for (int p = 1; p <= active; ++p) {
      const int i = order[p];
      x[i] = previous[i] * (1.0 + step * d[i]);
      mu[i] = g[i] + std::log(x[i]);
    }

    // Once the balances hold, a step past the minimum along d (the slope of G at the new point,
    // s1, is not negative) is cut back by linear interpolation of the slope between 0 and step.
    if (residualsZero && iter != 1) {
      double s1 = 0.0;
      for (int p = 1; p <= active; ++p) {
        const int i = order[p];
        s1 += d[i] * previous[i] * mu[i];
      }
      if (s1 >= 0.0 && std::fabs(s1) >= 1e-12) {
        double s0 = 0.0;
        for (int p = 1; p <= active; ++p) {
          const int i = order[p];
          s0 += d[i] * y[i];
        }
        if (s0 < 0.0) {
          const double refined = step * s0 / (s0 - s1);
          if (refined <= 0.95) {
            for (int p = 1; p <= active; ++p) {
              const int i = order[p];
              x[i] = previous[i] * (1.0 + refined * d[i]);
              mu[i] = g[i] + std::log(x[i]);
            }
          }
        }
      }
    }

    int p = 1;
    while (p <= active) {
      const int i = order[p];
      if (x[i] > tolerance) {
        ++p;
        continue;
      }
      d[i] = 0.0;
      previous[i] = x[i];
      if (p == active) {
        --active;
        break;
      }
      std::swap(order[p], order[active]);
      --active;
    }

    double largestResidual = 0.0;
    for (int j = 1; j <= m; ++j) {
      double present = 0.0;
      for (int pos = 1; pos <= active; ++pos) {
        const int i = order[pos];
        present += a[i][j] * x[i];
      }
      residual[j] = b[j] - present;
      if (std::fabs(residual[j]) > largestResidual) largestResidual = std::fabs(residual[j]);
    }
    residualsZero = largestResidual < tolerance;
    if (residualsZero) residual.fill(0.0);

    for (int pos = 1; pos <= active; ++pos) {
      const int i = order[pos];
      previous[i] = x[i];
    }

    if (active < m) break;

    // Early on, a species eliminated by an overshooting step may belong at equilibrium after all:
    // its amount from the current element potentials, exp(e_k), decides.
    bool readmitted = false;
    if (iter <= 2 && active < n) {
      for (int pos = active + 1; pos <= n; ++pos) {
        const int k = order[pos];
        double e = -g[k];
        for (int j = 1; j <= m; ++j) e += a[k][j] * pi[j];
        if (e > readmission) {
          std::swap(order[pos], order[active + 1]);
          ++active;
          x[k] = q * 1e-12;
          previous[k] = x[k];
          mu[k] = g[k] + std::log(x[k]);
          readmitted = true;
          break;
        }
      }
    }

    if (!readmitted) {
      bool overflow = false;
      bool converged = true;
      for (int pos = 1; pos <= active; ++pos) {
        const int i = order[pos];
        if (x[i] > 1e15) overflow = true;
        if (std::fabs(d[i]) > 5e-6) converged = false;
      }
      if (overflow) {
        outcome = SpeciationOutcome::kOverflow;
        break;
      }
      if (converged) break;
    }

    ++iter;
    if (iter >= kSpeciationIterationLimit) {
      outcome = SpeciationOutcome::kIterationLimit;
      break;
    }
  }

  for (int p = 1; p <= n; ++p) {
    const int i = order[p];
    if (p <= active) {
      amount[i] = static_cast<float>(x[i]);
      continue;
    }
    double e = -g[i];
    for (int j = 1; j <= m; ++j) e += a[i][j] * pi[j];
    amount[i] = e >= kSmallestExponent ? static_cast<float>(std::exp(e)) : 0.0f;
  }
  return outcome;
}

// ln(x_i) = -g_i + sum_j a(i, j) pi_j: at equilibrium every species' chemical potential is the sum
// of its elements' potentials, so the m element potentials (for a free species of unit
// coefficient, the log of its concentration) fix all n amounts.
// Only entries 1..n and 1..m are set and read: the arrays are left uninitialised, since the
// system is built afresh at every point.
struct NewtonSystem {
  int n = 0;
  int m = 0;
  std::array<ElementVector, kMaxSpecies + 1> a;
  SpeciesVector g;
  ElementVector b;

  // Amounts at pi, and Phi(pi) = sum_i x_i - sum_j b_j pi_j, the convex function whose gradient
  // is the element residual: its minimum is the equilibrium. False when an amount is not finite.
  // M is m, fixed at compile time so that the loops over the elements unroll.
  template <int M>
  bool amounts(const ElementVector& pi, SpeciesVector& x, double& phi) const {
    phi = 0.0;
    for (int i = 1; i <= n; ++i) {
      double e = -g[i];
      for (int j = 1; j <= M; ++j) e += a[i][j] * pi[j];
      x[i] = std::exp(e);
      phi += x[i];
    }
    for (int j = 1; j <= M; ++j) phi -= b[j] * pi[j];
    return std::isfinite(phi);
  }
};

// J dpi = rhs for the symmetric m x m Jacobian of the element balances, m <= 3, by Cramer's rule;
// false when J is singular.
template <int M>
bool solveSmallSystem(const ElementMatrix& jac, const ElementVector& rhs, ElementVector& step) {
  if constexpr (M == 1) {
    if (jac[1][1] == 0.0) return false;
    step[1] = rhs[1] / jac[1][1];
    return true;
  } else if constexpr (M == 2) {
    const double det = jac[1][1] * jac[2][2] - jac[1][2] * jac[2][1];
    if (det == 0.0) return false;
    step[1] = (rhs[1] * jac[2][2] - jac[1][2] * rhs[2]) / det;
    step[2] = (jac[1][1] * rhs[2] - rhs[1] * jac[2][1]) / det;
    return true;
  } else {
    const auto det3 = [](double a11, double a12, double a13, double a21, double a22, double a23, double a31, double a32,
                         double a33) {
      return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
    };
    const ElementMatrix& j = jac;
    const double det = det3(j[1][1], j[1][2], j[1][3], j[2][1], j[2][2], j[2][3], j[3][1], j[3][2], j[3][3]);
    if (det == 0.0) return false;
    step[1] = det3(rhs[1], j[1][2], j[1][3], rhs[2], j[2][2], j[2][3], rhs[3], j[3][2], j[3][3]) / det;
    step[2] = det3(j[1][1], rhs[1], j[1][3], j[2][1], rhs[2], j[2][3], j[3][1], rhs[3], j[3][3]) / det;
    step[3] = det3(j[1][1], j[1][2], rhs[1], j[2][1], j[2][2], rhs[2], j[3][1], j[3][2], rhs[3]) / det;
    return true;
  }
}

constexpr int kNewtonIterationLimit = 40;
// A Newton step of at most this size in every element potential is the last one: convergence is
// quadratic, so the error left after it is of the order of its square, far below single
// precision.
constexpr double kNewtonFinalStep = 2e-5;
// Steps in ln x are capped so that a poor start cannot overflow the exponentials.
constexpr double kNewtonLargestStep = 4.0;

// Newton's method on the element potentials from `pi`, with the step halved while Phi rises.
// On success `pi` holds the equilibrium potentials and `x` the amounts. M is s.m.
template <int M>
bool newtonOnPotentials(const NewtonSystem& s, ElementVector& pi, SpeciesVector& x) {
  const int n = s.n;
  double phi = 0.0;
  if (!s.amounts<M>(pi, x, phi)) return false;
  SpeciesVector xTrial;
  for (int iter = 0; iter < kNewtonIterationLimit; ++iter) {
    // J dpi = -F with F_j = sum_i a(i, j) x_i - b_j and J_jk = sum_i a(i, j) a(i, k) x_i.
    ElementMatrix jac{};
    ElementVector rhs{};
    for (int j = 1; j <= M; ++j) rhs[j] = s.b[j];
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= M; ++j) {
        const double ax = s.a[i][j] * x[i];
        if (ax == 0.0) continue;
        rhs[j] -= ax;
        for (int k = 1; k <= M; ++k) jac[j][k] += ax * s.a[i][k];
      }
    }
    ElementVector step{};
    if (!solveSmallSystem<M>(jac, rhs, step)) return false;
    double largest = 0.0;
    for (int j = 1; j <= M; ++j) {
      if (!std::isfinite(step[j])) return false;
      largest = std::max(largest, std::fabs(step[j]));
    }
    if (largest <= kNewtonFinalStep) {
      // The last step: exp(t) = 1 + t + t^2 / 2 to within t^3 / 6, far below rounding.
      for (int j = 1; j <= M; ++j) pi[j] += step[j];
      for (int i = 1; i <= n; ++i) {
        double t = 0.0;
        for (int j = 1; j <= M; ++j) t += s.a[i][j] * step[j];
        x[i] *= 1.0 + t * (1.0 + 0.5 * t);
      }
      return true;
    }
    double length = largest > kNewtonLargestStep ? kNewtonLargestStep / largest : 1.0;
    ElementVector trial{};
    double phiTrial = 0.0;
    for (;;) {
      for (int j = 1; j <= M; ++j) trial[j] = pi[j] + length * step[j];
      // Rounding may let Phi rise by a few units in its last place near the minimum.
      const bool finite = s.amounts<M>(trial, xTrial, phiTrial);
      if (finite && phiTrial <= phi + 1e-13 * std::fabs(phi)) break;
      length *= 0.5;
      if (length < 1e-8) return false;
    }
    pi = trial;
    // Only the amounts of the n species are carried over.
    std::copy_n(xTrial.begin() + 1, n, x.begin() + 1);
    phi = phiTrial;
  }
  return false;
}

template <int M>
bool buildNewtonSystem(const SpeciationProblem& problem, NewtonSystem& s) {
  s.n = problem.species;
  s.m = M;
  for (int i = 1; i <= s.n; ++i) {
    s.g[i] = problem.potential[i];
    for (int j = 1; j <= M; ++j) s.a[i][j] = problem.coefficient[i][j];
  }
  // An element with no amount drives its potential to minus infinity: only the RAND search,
  // which eliminates the species that hold it, can treat that.
  for (int j = 1; j <= M; ++j) {
    double total = 0.0;
    for (int i = 1; i <= s.n; ++i) total += s.a[i][j] * problem.start[i];
    if (!(total > 0.0)) return false;
    s.b[j] = total;
  }
  return true;
}

void storeAmounts(const NewtonSystem& s, const SpeciesVector& x, std::array<float, kMaxSpecies + 1>& amount) {
  for (int i = 1; i <= s.n; ++i) amount[i] = x[i] >= 1e-36 ? static_cast<float>(x[i]) : 0.0f;
}

}  // namespace

SpeciationOutcome solveSpeciation(const SpeciationProblem& problem, std::array<float, kMaxSpecies + 1>& amount) {
  ElementVector pi{};
  return solveRand(problem, amount, pi);
}

namespace {

// The solve from `start` for a problem of M elements.
template <int M>
SpeciationOutcome solveFrom(const SpeciationProblem& problem, std::array<float, kMaxSpecies + 1>& amount,
                            SpeciationStart& start) {
  NewtonSystem system;
  if (!buildNewtonSystem<M>(problem, system)) {
    start.valid = false;
    return solveSpeciation(problem, amount);
  }
  SpeciesVector x;
  if (start.valid) {
    ElementVector pi{};
    for (int j = 1; j <= M; ++j) pi[j] = start.potential[j];
    if (newtonOnPotentials<M>(system, pi, x)) {
      for (int j = 1; j <= M; ++j) start.potential[j] = pi[j];
      storeAmounts(system, x, amount);
      return SpeciationOutcome::kConverged;
    }
  }
  // Cold, or the warm start failed: the RAND search, then Newton to the same accuracy as a warm
  // solve, so that a point's value does not depend on how it was started.
  ElementVector pi{};
  const SpeciationOutcome outcome = solveRand(problem, amount, pi);
  start.valid = false;
  if (!newtonOnPotentials<M>(system, pi, x)) return outcome;
  start.valid = true;
  for (int j = 1; j <= M; ++j) start.potential[j] = pi[j];
  storeAmounts(system, x, amount);
  return SpeciationOutcome::kConverged;
}

}  // namespace

SpeciationOutcome solveSpeciation(const SpeciationProblem& problem, std::array<float, kMaxSpecies + 1>& amount,
                                  SpeciationStart& start) {
  switch (problem.elements) {
    case 1:
      return solveFrom<1>(problem, amount, start);
    case 2:
      return solveFrom<2>(problem, amount, start);
    case 3:
      return solveFrom<3>(problem, amount, start);
  }
  // Newton needs one to three elements: anything else is the search's alone.
  start.valid = false;
  return solveSpeciation(problem, amount);
}

}  // namespace talvor
