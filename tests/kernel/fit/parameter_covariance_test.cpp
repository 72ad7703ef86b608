// The covariance of fitted parameters against certified NIST standard deviations, against exact
// linear cases where logic numbers are shared or slots fixed, and on curvatures that are
// singular: those give no numbers, and say which parameters are involved.

#include "kernel/fit/parameter_covariance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/nist_problems.h"
#include "support/recording_console.h"

namespace talvor {
namespace {

using testing::FunctionEvaluator;
using testing::modelOf;
using testing::stateFor;

void setDescriptor(KernelState& state, int d, const std::string& text) {
  std::string padded = text;
  padded.resize(kDescriptorWidth, ' ');
  state.parameters.descriptor[d] = padded;
}

class CertifiedDeviations : public ::testing::TestWithParam<const char*> {};

// NIST certifies sqrt(diag(C)) * sqrt(RSS / (N - p)), C the inverse curvature at the minimum.
TEST_P(CertifiedDeviations, MatchToTwoSignificantDigits) {
  const testing::NistProblem p = testing::loadNist(GetParam());
  const testing::Model model = modelOf(GetParam());
  auto state = stateFor(p, p.start1);
  FunctionEvaluator evaluator(*state, model);
  testing::RecordingConsole console;
  FitState fit;
  fit.flamde = state->settings.initialFlamde;
  Fit(*state, fit, evaluator, console);

  ParameterCovariance cov;
  ASSERT_TRUE(computeParameterCovariance(*state, 0, evaluator, console, cov));
  const int n = static_cast<int>(p.certified.size());
  std::vector<double> b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = state->parameters.value[i + 1];
  double rss = 0.0;
  for (size_t i = 0; i < p.x.size(); ++i) {
    const double r = p.y[i] - model(b.data(), p.x[i]);
    rss += r * r;
  }
  const double scale = std::sqrt(rss / static_cast<double>(static_cast<int>(p.x.size()) - n));
  ASSERT_EQ(cov.count, n);
  for (int i = 1; i <= n; ++i) {
    const double sd = cov.standardError(i) * scale;
    const double certified = p.deviation[static_cast<size_t>(i - 1)];
    EXPECT_LE(std::fabs(sd - certified) / certified, 0.01) << "b" << i << ": " << sd << " certified " << certified;
  }
}

// The problems the fit engine already solves to four digits in every parameter.
INSTANTIATE_TEST_SUITE_P(Nist, CertifiedDeviations,
                         ::testing::Values("Misra1a", "Misra1b", "Chwirut1", "DanWood", "Gauss1", "Gauss2"),
                         [](const auto& info) { return std::string(info.param); });

// Two experiments of y = a x + c with weights w; a is shared (logic 1), each has its own c.
// In the second experiment a's slot is fixed, so only the first determines a: the curvature of
// (a, c1) is that experiment's alone and c2's is sum w.
TEST(ParameterCovariance, SharedAndFixedSlotsCountAsInTheFit) {
  auto state = std::make_unique<KernelState>();
  state->parameters.count = 3;
  setDescriptor(*state, 1, "       lin a");
  setDescriptor(*state, 4, "       lin a fix");
  setDescriptor(*state, 2, "       lin c");
  setDescriptor(*state, 3, "       lin c");
  state->parameters.value = {0.0f, 2.0f, 1.0f, -1.0f};
  state->experimentCount = state->timeDomainCount = 2;
  const double w[2] = {4.0, 0.25};
  for (int e = 1; e <= 2; ++e) {
    ExperimentRecord& ex = state->experiment[e];
    ex.dataType = "TIMEGS";
    ex.timeDomainIndex = e;
    ex.slots[1] = {1, e == 1 ? 1 : 4};
    ex.slots[2] = {e + 1, e + 1};
    CurveData& c = state->curve[e];
    c.lastPoint = 5;
    for (int i = 1; i <= 5; ++i) c.points[i] = {static_cast<float>(i * e), 0.0f, static_cast<float>(w[e - 1])};
  }
  struct Linear : ExperimentEvaluator {
    const KernelState* s;
    bool evaluate(int e, const ParameterVector& p, ModelValues& out) override {
      const CurveData& c = s->curve[e];
      for (int i = 1; i <= c.lastPoint; ++i) out[i] = p[1] * c.points[i].x + p[static_cast<size_t>(e + 1)];
      return true;
    }
  } linear;
  linear.s = state.get();
  testing::RecordingConsole console;
  ParameterCovariance cov;
  ASSERT_TRUE(computeParameterCovariance(*state, 0, linear, console, cov));
  // Experiment 1: x = 1..5, w = 4: curvature w [[sum x^2, sum x], [sum x, n]] = 4 [[55, 15], [15, 5]].
  const double det = 4.0 * 55 * 4.0 * 5 - 4.0 * 15 * 4.0 * 15;
  // The model values are floats: allow their rounding, a few 1e-6 of each element.
  EXPECT_NEAR(cov.at(1, 1), 4.0 * 5 / det, 1e-5 * 4.0 * 5 / det);
  EXPECT_NEAR(cov.at(1, 2), -4.0 * 15 / det, 1e-5 * 4.0 * 15 / det);
  EXPECT_NEAR(cov.at(3, 3), 1.0 / (0.25 * 5), 1e-5 / (0.25 * 5));
  EXPECT_EQ(cov.at(1, 3), 0.0);
  // Held by a scan, a is no longer free: c1 alone, 1 / (4 * 5).
  ASSERT_TRUE(computeParameterCovariance(*state, 1, linear, console, cov));
  EXPECT_FALSE(cov.free[1]);
  EXPECT_TRUE(std::isnan(cov.standardError(1)));
  EXPECT_NEAR(cov.at(2, 2), 1.0 / 20.0, 1e-5 / 20.0);
  EXPECT_TRUE(console.errors.empty());
}

// y = (a + b) x^2 + c: a and b enter only as their sum; d does not enter at all. Neither gets a
// number; c, which the data do determine apart from them, keeps the error it has whichever of a
// and b is held: that of the fit of s x^2 + c, Sx4 / (n Sx4 - Sx2^2) in variance.
TEST(ParameterCovariance, SingularCurvatureGivesNoNumbersAndNamesTheParameters) {
  auto state = std::make_unique<KernelState>();
  state->parameters.count = 4;
  for (int d = 1; d <= 4; ++d) setDescriptor(*state, d, "         sum p" + std::to_string(d));
  state->parameters.value = {0.0f, 1.0f, 2.0f, 0.5f, 3.0f};
  state->experimentCount = state->timeDomainCount = 1;
  ExperimentRecord& ex = state->experiment[1];
  ex.dataType = "TIMEGS";
  ex.timeDomainIndex = 1;
  for (int j = 1; j <= 4; ++j) ex.slots[j] = {j, j};
  CurveData& c = state->curve[1];
  c.lastPoint = 8;
  for (int i = 1; i <= 8; ++i) c.points[i] = {static_cast<float>(i), 0.0f, 1.0f};
  FunctionEvaluator evaluator(*state, [](const double* b, double x) { return (b[0] + b[1]) * x * x + b[2]; });
  testing::RecordingConsole console;
  ParameterCovariance cov;
  ASSERT_TRUE(computeParameterCovariance(*state, 0, evaluator, console, cov));
  for (int l : {1, 2, 4}) EXPECT_TRUE(std::isnan(cov.standardError(l))) << l;
  double sx2 = 0.0, sx4 = 0.0;
  for (int i = 1; i <= 8; ++i) sx2 += i * i, sx4 += i * i * i * i;
  EXPECT_NEAR(cov.standardError(3), std::sqrt(sx4 / (8 * sx4 - sx2 * sx2)), 1e-5);
  EXPECT_EQ(cov.count, 1);
  EXPECT_EQ(cov.undetermined, (std::vector<int>{1, 2, 4}));
  EXPECT_TRUE(console.saw("do not determine parameters 4"));
  EXPECT_TRUE(console.saw("ill-conditioned in parameters 1 2;"));
}

}  // namespace
}  // namespace talvor
