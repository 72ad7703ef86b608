#include "kernel/model/speciation_solver.h"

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

}  // namespace

SpeciationOutcome solveSpeciation(const SpeciationProblem& problem, std::array<float, kMaxSpecies + 1>& amount) {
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
  ElementVector pi{};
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

}  // namespace talvor
