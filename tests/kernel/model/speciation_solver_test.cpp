#include "kernel/model/speciation_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace talvor {
namespace {

using Amounts = std::array<float, kMaxSpecies + 1>;

// A species row: its coefficients in elements 1..3 and its standard potential -ln K.
struct Species {
  float a1, a2, a3;
  double lnK;
};

// Builds a problem whose free species (one per element, last) carry the element totals.
SpeciationProblem makeProblem(const std::vector<Species>& complexes, const std::vector<double>& totals) {
  SpeciationProblem problem;
  const int m = static_cast<int>(totals.size());
  const int n = static_cast<int>(complexes.size()) + m;
  problem.species = n;
  problem.elements = m;
  int i = 0;
  for (const Species& s : complexes) {
    ++i;
    problem.coefficient[i] = {0.0f, s.a1, s.a2, s.a3};
    problem.potential[i] = static_cast<float>(-s.lnK);
  }
  for (int j = 1; j <= m; ++j) {
    ++i;
    problem.coefficient[i][j] = 1.0f;
    problem.start[i] = static_cast<float>(totals[j - 1]);
  }
  return problem;
}

// Relative deviation of every element total from the given totals.
void expectMassBalance(const SpeciationProblem& problem, const Amounts& x, const std::vector<double>& totals,
                       double tolerance) {
  for (int j = 1; j <= problem.elements; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= problem.species; ++i) sum += problem.coefficient[i][j] * static_cast<double>(x[i]);
    EXPECT_NEAR(sum / totals[j - 1], 1.0, tolerance) << "element " << j;
  }
}

// Dimerisation 2M = M2 with K = [M2] / [M]^2: C = M + 2 K M^2.
class DimerTest : public ::testing::TestWithParam<std::tuple<double, double>> {};

TEST_P(DimerTest, MatchesQuadraticMassBalance) {
  const auto [stability, total] = GetParam();
  const SpeciationProblem problem = makeProblem({{2, 0, 0, std::log(stability)}}, {total});
  Amounts x{};
  solveSpeciation(problem, x);

  const double monomer = 2.0 * total / (1.0 + std::sqrt(1.0 + 8.0 * stability * total));
  const double dimer = stability * monomer * monomer;
  EXPECT_NEAR(x[2] / monomer, 1.0, 1e-4);
  EXPECT_NEAR(x[1] / dimer, 1.0, 1e-4);
  expectMassBalance(problem, x, {total}, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(WeakToStrongDiluteToConcentrated, DimerTest,
                         ::testing::Combine(::testing::Values(1e-2, 1e3, 1e6, 1e9),
                                            ::testing::Values(1e-9, 1e-6, 1e-3, 1.0)));

// 1:1 binding M + D = MD with K = [MD] / ([M][D]).
class BindingTest : public ::testing::TestWithParam<std::tuple<double, std::tuple<double, double>>> {};

TEST_P(BindingTest, MatchesQuadraticMassBalance) {
  const double stability = std::get<0>(GetParam());
  const auto [mt, dt] = std::get<1>(GetParam());
  const SpeciationProblem problem = makeProblem({{1, 1, 0, std::log(stability)}}, {mt, dt});
  Amounts x{};
  solveSpeciation(problem, x);

  // Smaller root of MD^2 - (Mt + Dt + Kd) MD + Mt Dt = 0, in the form free of cancellation.
  const long double kd = 1.0L / stability;
  const long double sum = mt + dt + kd;
  const long double discriminant = (mt - dt) * (mt - dt) + 2.0L * kd * (mt + dt) + kd * kd;
  const long double complex = 2.0L * mt * dt / (sum + std::sqrt(discriminant));
  const long double freeM = mt - complex;
  const long double freeD = dt - complex;
  EXPECT_NEAR(x[1] / complex, 1.0, 1e-4);
  EXPECT_NEAR(x[2] / freeM, 1.0, 1e-4);
  EXPECT_NEAR(x[3] / freeD, 1.0, 1e-4);
  expectMassBalance(problem, x, {mt, dt}, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(WeakToStrongDiluteToConcentrated, BindingTest,
                         ::testing::Combine(::testing::Values(1e2, 1e6, 1e9),
                                            ::testing::Values(std::make_tuple(1e-6, 1e-6), std::make_tuple(1e-6, 1e-3),
                                                              std::make_tuple(1e-3, 1e-6), std::make_tuple(1e-9, 2e-9),
                                                              std::make_tuple(0.1, 0.05))));

// Several complexes of two elements: the totals are conserved and every complex obeys its mass
// action law, ln x_c = ln K_c + sum_j a(c, j) ln x_free,j.
TEST(SpeciationSolver, TwoElementModelConservesTotalsAndObeysMassAction) {
  const std::vector<Species> complexes = {
      {1, 1, 0, std::log(1e6)}, {1, 2, 0, std::log(1e10)}, {2, 1, 0, std::log(1e11)}, {2, 2, 0, std::log(1e17)}};
  const std::vector<std::vector<double>> totalsTable = {
      {1e-6, 1e-6}, {1e-6, 1e-4}, {1e-4, 1e-6}, {1e-3, 2e-3}, {1e-8, 1e-9}};
  for (const auto& totals : totalsTable) {
    SCOPED_TRACE(::testing::Message() << "totals " << totals[0] << " " << totals[1]);
    const SpeciationProblem problem = makeProblem(complexes, totals);
    Amounts x{};
    solveSpeciation(problem, x);
    expectMassBalance(problem, x, totals, 1e-5);
    const double lnM = std::log(static_cast<double>(x[5]));
    const double lnD = std::log(static_cast<double>(x[6]));
    for (int c = 1; c <= 4; ++c) {
      const Species& s = complexes[c - 1];
      const double expected = std::exp(s.lnK + s.a1 * lnM + s.a2 * lnD);
      EXPECT_NEAR(x[c] / expected, 1.0, 1e-4) << "complex " << c;
    }
  }
}

// A complex far too unstable to matter is eliminated: it comes back at its mass-action amount
// while that is at least 1e-36, else as exactly 0.
TEST(SpeciationSolver, EliminatedComplexReturnsMassActionAmountOrZero) {
  const double total = 1e-3;
  for (const double lnK : {-40.0, -60.0, -75.0}) {
    SCOPED_TRACE(::testing::Message() << "ln K " << lnK);
    const SpeciationProblem problem = makeProblem({{1, 1, 0, lnK}}, {total, total});
    Amounts x{};
    solveSpeciation(problem, x);
    const double expected = std::exp(lnK) * total * total;
    if (expected >= 1e-36) {
      EXPECT_NEAR(x[1] / expected, 1.0, 1e-3);
    } else {
      EXPECT_EQ(x[1], 0.0f);
    }
    EXPECT_NEAR(x[2] / total, 1.0, 1e-6);
    EXPECT_NEAR(x[3] / total, 1.0, 1e-6);
  }
}

// Each way the search can end, forced by a problem built for it. The amounts are returned in
// every case; only a converged search promises mass balance.
TEST(SpeciationSolver, OutcomeTellsHowTheSearchEnded) {
  struct Case {
    const char* name;
    SpeciationProblem problem;
    SpeciationOutcome outcome;
  };
  auto raw = [](int species, int elements) {
    SpeciationProblem p;
    p.species = species;
    p.elements = elements;
    return p;
  };
  // Two species with the same composition in both elements: the element-potential system has
  // rank 1.
  SpeciationProblem singular = raw(2, 2);
  singular.coefficient[1] = {0.0f, 1.0f, 1.0f, 0.0f};
  singular.coefficient[2] = {0.0f, 1.0f, 1.0f, 0.0f};
  singular.start[1] = 1e-3f;
  singular.start[2] = 1e-3f;
  // A tetramer M4 D4 so stable that the free amounts (about 5e-13 M) hunt around their value.
  SpeciationProblem hunting = raw(5, 3);
  hunting.coefficient[1] = {0.0f, 4.0f, 4.0f, 0.0f};
  hunting.potential[1] = -222.8f;
  hunting.coefficient[2] = {0.0f, 4.0f, 3.0f, 6.0f};
  hunting.potential[2] = -14.57f;
  for (int j = 1; j <= 3; ++j) hunting.coefficient[2 + j][j] = 1.0f;
  hunting.start[3] = 0.1f;
  hunting.start[4] = 0.1f;
  hunting.start[5] = 1e-5f;
  const Case cases[] = {
      {"dimer", makeProblem({{2, 0, 0, std::log(1e6)}}, {1e-3}), SpeciationOutcome::kConverged},
      // Both free species fall below the threshold: one active species for two elements ends
      // the search, and that is its answer.
      {"fewer species than elements", makeProblem({{1, 1, 0, 69.0}}, {1e-3, 1e-3}), SpeciationOutcome::kConverged},
      {"singular", singular, SpeciationOutcome::kSingular},
      {"overflow", makeProblem({{2, 0, 0, 0.0}}, {1e16}), SpeciationOutcome::kOverflow},
      {"iteration limit", hunting, SpeciationOutcome::kIterationLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Amounts x{};
    EXPECT_EQ(solveSpeciation(c.problem, x), c.outcome);
    for (int i = 1; i <= c.problem.species; ++i) EXPECT_TRUE(std::isfinite(x[i]) && x[i] >= 0.0f) << "species " << i;
  }
  // The early exit's amounts still balance: the complex holds nearly all of both elements.
  Amounts x{};
  const SpeciationProblem early = makeProblem({{1, 1, 0, 69.0}}, {1e-3, 1e-3});
  solveSpeciation(early, x);
  expectMassBalance(early, x, {1e-3, 1e-3}, 1e-5);
}

// Three elements (a protein and two ligands): totals conserved and mass action obeyed by every
// complex, checked in double precision from the returned free amounts.
TEST(SpeciationSolver, ThreeElementModelConservesTotalsAndObeysMassAction) {
  const std::vector<Species> complexes = {{1, 1, 0, std::log(1e6)},
                                          {1, 0, 1, std::log(1e5)},
                                          {1, 1, 1, std::log(1e12)},
                                          {2, 1, 0, std::log(1e13)},
                                          {0, 1, 1, std::log(1e3)}};
  const std::vector<std::vector<double>> totalsTable = {
      {1e-6, 1e-6, 1e-6}, {1e-6, 1e-4, 1e-5}, {1e-4, 1e-6, 1e-3}, {1e-9, 1e-8, 1e-7}};
  for (const auto& totals : totalsTable) {
    SCOPED_TRACE(::testing::Message() << "totals " << totals[0] << " " << totals[1] << " " << totals[2]);
    const SpeciationProblem problem = makeProblem(complexes, totals);
    Amounts x{};
    EXPECT_EQ(solveSpeciation(problem, x), SpeciationOutcome::kConverged);
    expectMassBalance(problem, x, totals, 1e-5);
    const int c = static_cast<int>(complexes.size());
    const double lnFree[3] = {std::log(static_cast<double>(x[c + 1])), std::log(static_cast<double>(x[c + 2])),
                              std::log(static_cast<double>(x[c + 3]))};
    for (int k = 1; k <= c; ++k) {
      const Species& s = complexes[k - 1];
      const double expected = std::exp(s.lnK + s.a1 * lnFree[0] + s.a2 * lnFree[1] + s.a3 * lnFree[2]);
      EXPECT_NEAR(x[k] / expected, 1.0, 1e-4) << "complex " << k;
    }
  }
}

}  // namespace
}  // namespace talvor
