// The fit engine, driven through plain model functions, against the certified answers of the
// NIST nonlinear regression problems. Problems with more than 50 observations are split into
// experiments of at most 50 points that share every parameter through their logic numbers: the
// same minimum, reached through the engine's linking.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "support/nist_problems.h"
#include "support/recording_console.h"

namespace talvor {
namespace {

using testing::FunctionEvaluator;
using testing::loadNist;
using testing::modelOf;
using testing::NistProblem;
using testing::stateFor;

// Agreeing significant digits, capped at the float's seven.
double lre(double estimate, double certified) {
  const double rel = std::fabs(estimate - certified) / std::fabs(certified);
  return rel == 0 ? 7.0 : std::min(7.0, -std::log10(rel));
}

double worstDigits(const std::string& name, int startNumber) {
  const NistProblem p = loadNist(name);
  auto state = stateFor(p, startNumber == 1 ? p.start1 : p.start2);
  FunctionEvaluator evaluator(*state, modelOf(name));
  testing::RecordingConsole console;
  FitState fit;
  fit.flamde = state->settings.initialFlamde;
  Fit(*state, fit, evaluator, console);
  double worst = 7.0;
  for (size_t i = 0; i < p.certified.size(); ++i)
    worst = std::min(worst, lre(state->parameters.value[i + 1], p.certified[i]));
  return worst;
}

struct LowerCase {
  const char* name;
  double digits;
};

class LowerDifficulty : public ::testing::TestWithParam<LowerCase> {};

TEST_P(LowerDifficulty, BothStartsReachTheCertifiedValues) {
  for (int start : {1, 2})
    EXPECT_GE(worstDigits(GetParam().name, start), GetParam().digits) << GetParam().name << " start " << start;
}

// A float chi-square resolves relative changes of about 1e-7, so a parameter with certified
// standard deviation sigma is located by chi-square comparisons only to about
// sigma * sqrt((N - p) * 1e-7). For Chwirut2's b1 (sigma 23 % of the value, N - p = 51) that is
// 3.3 digits, hence its lower requirement.
INSTANTIATE_TEST_SUITE_P(Nist, LowerDifficulty,
                         ::testing::Values(LowerCase{"Misra1a", 4}, LowerCase{"Misra1b", 4}, LowerCase{"Chwirut1", 4},
                                           LowerCase{"Chwirut2", 3.3}, LowerCase{"DanWood", 4}, LowerCase{"Gauss1", 4},
                                           LowerCase{"Gauss2", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Average-difficulty problems, and Lanczos3 (whose three exponentials make the normal equations
// too ill-conditioned for 32-bit arithmetic), are reported, not asserted.
TEST(NistAverageDifficulty, ReportsAgreeingDigits) {
  for (const char* name : {"Lanczos3", "Misra1c", "Misra1d", "Kirby2", "Hahn1", "MGH17", "Roszman1", "ENSO", "Gauss3",
                           "Lanczos1", "Lanczos2"}) {
    std::printf("%-9s start 1: %.1f digits, start 2: %.1f digits\n", name, worstDigits(name, 1), worstDigits(name, 2));
  }
}

}  // namespace
}  // namespace talvor
