#pragma once
// Equilibrium amounts of all species at one data point: minimises the Gibbs free energy of an
// ideal dilute solution, G = sum x_i (g_i + ln x_i - 1), under the element balances
// sum_i a(i, j) x_i = b_j, by the RAND method (White, Johnson and Dantzig, J. Chem. Phys. 28,
// 751 (1958)): Newton steps on the element potentials, a damped step that keeps every amount
// positive, elimination of vanishing species and re-admission of species that should be present.
//
// Single precision in and out, double precision inside; fixed arrays only, so it can run at every
// point of every trial of a fit without allocating.

#include <array>

#include "kernel/model/kernel_data.h"

namespace talvor {

constexpr int kSpeciationIterationLimit = 100;

struct SpeciationProblem {
  int species = 0;   // n, 1..30
  int elements = 0;  // m, 1..3
  // a(i, j): coefficient of element j in species i.
  std::array<std::array<float, kMaxElements + 1>, kMaxSpecies + 1> coefficient{};
  // g_i: standard potential in units of RT; a complex of stability constant K has -ln K.
  std::array<float, kMaxSpecies + 1> potential{};
  // Starting amounts in mol/L; they fix the element totals.
  std::array<float, kMaxSpecies + 1> start{};
};

enum class SpeciationOutcome {
  kConverged,       // every step change small, or fewer species left than elements
  kIterationLimit,  // kSpeciationIterationLimit steps without settling
  kSingular,        // the element-potential system could not be solved
  kOverflow,        // an amount above 1e15 mol/L
};

// Returns the equilibrium amount of every species 1..n in `amount`, in the order of the input,
// and how the search ended. Whatever the outcome, `amount` holds the amounts reached; the caller
// decides whether they serve.
SpeciationOutcome solveSpeciation(const SpeciationProblem& problem, std::array<float, kMaxSpecies + 1>& amount);

}  // namespace talvor
