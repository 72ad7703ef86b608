// The confidence scan's set-up: its chi-square levels against the F distribution computed here
// by other means, and the dialogue that chooses its grids. The walk itself is tested on the path
// real runs take, in parallel_scan_test.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel/base/fixed_format.h"
#include "kernel/run/confidence_dialogue.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// P(F <= x) for F(n, n): the regularised incomplete beta I_z(n/2, n/2), z = x / (1 + x), which is
// 1/2 at z = 1/2 by symmetry; the rest by Simpson's rule over the beta density in double.
double fDistribution(double x, int n) {
  const double a = n / 2.0;
  const double logB = 2.0 * std::lgamma(a) - std::lgamma(2.0 * a);
  const double z = x / (1.0 + x);
  const int intervals = 20000;
  const double h = (z - 0.5) / intervals;
  double sum = 0.0;
  for (int k = 0; k <= intervals; ++k) {
    const double t = 0.5 + k * h;
    const double f = std::exp((a - 1.0) * std::log(t) + (a - 1.0) * std::log(1.0 - t) - logB);
    sum += f * ((k == 0 || k == intervals) ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0));
  }
  return 0.5 + sum * h / 3.0;
}

// Density of F(n, n) and its slope.
double fDensity(double x, int n) {
  const double a = n / 2.0;
  const double logB = 2.0 * std::lgamma(a) - std::lgamma(2.0 * a);
  return std::exp((a - 1.0) * std::log(x) - 2.0 * a * std::log(1.0 + x) - logB);
}

double fSlope(double x, int n) { return fDensity(x, n) * ((n / 2.0 - 1.0) / x - n / (1.0 + x)); }

double fQuantile(double p, int n) {
  double lo = 1.0, hi = 2.0;
  while (fDistribution(hi, n) < p) hi *= 2.0;
  for (int k = 0; k < 100; ++k) {
    const double mid = 0.5 * (lo + hi);
    (fDistribution(mid, n) < p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

TEST(ChiSquareLevel, IsTheFQuantileWithinOneIntegrationStep) {
  struct Case {
    int n;
    float p;
    double quantile;  // 0: computed here from the incomplete beta function
  } cases[] = {
      {2, 0.67f, 0.67 / 0.33},  // F(2, 2) has P(F <= x) = x / (1 + x)
      {2, 0.9772f, 0.9772 / 0.0228}, {40, 0.67f, 0.0}, {40, 0.9772f, 0.0}, {7, 0.9772f, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n = " << c.n << ", p = " << c.p);
    const double q = c.quantile > 0.0 ? c.quantile : fQuantile(c.p, c.n);
    const double h = 0.1 / c.n + 0.001;
    const float chiMin = 3.0f;
    RecordingConsole console;
    const double level = chiSquareLevel(c.p, chiMin, c.n, console) / chiMin;
    // The integration stops at the first grid point past the quantile, give or take the midpoint
    // rule's error in the mass, h^2/24 times the change of the density's slope (its leading
    // term, doubled), which moves the crossing by that mass over the density there.
    const double massError = 2.0 * h * h / 24.0 * std::fabs(fSlope(q, c.n) - fSlope(1.0, c.n));
    const double slack = massError / fDensity(q, c.n) + 0.01 * h;
    EXPECT_GE(level, q - slack);
    EXPECT_LE(level, q + h + slack);
    EXPECT_TRUE(console.lines.empty());
  }
}

TEST(ChiSquareLevel, ConfidenceBelowOneHalfGivesNoLevel) {
  RecordingConsole console;
  EXPECT_EQ(chiSquareLevel(0.4f, 2.0f, 10, console), 0.0f);
  EXPECT_TRUE(console.saw("Confidence interval must be greater than 0.5."));
}

// Six parameters, so that each parameter vector takes two lines of the covariance file.
KernelState sixParameters() {
  KernelState state;
  state.parameters.count = 6;
  const float best[] = {0.0f, 1.5f, -2.25f, 3.0f, 0.125f, 1.1e-5f, -12345.6f};
  const char* kinds[] = {"", "deltaG", "deltaG fix", "Xval", "Xval", "mslope", "deltaH"};
  for (int j = 1; j <= 6; ++j) {
    state.parameters.value[j] = best[j];
    state.parameters.descriptor[j] = formatA("      tm.ans " + std::string(kinds[j]) + " p" + std::to_string(j), 30);
  }
  return state;
}

struct DialogueCase {
  const char* name;
  std::deque<std::string> input;
  bool accepted;
  std::vector<std::string> shown;  // lines the dialogue must have printed
  ConfidenceInterval expected;     // interval 1 when accepted
};

TEST(ConfidenceScan, ConsoleDialogueChecksItsAnswers) {
  const DialogueCase cases[] = {
      {"refused counts are asked again",
       {"25", "0", "many", "1", "2 0", "t", "1 2 0.5"},
       true,
       {" Too many parameters for current program. ", " # of parameters must be less than  20",
        " The number of parameters must be at least 1."},
       {2, 2, 1.0f, 2.0f, 0.5f}},
      {"unknown logic number, a refusal at OK, unreadable and non-positive steps",
       {"1", "7 0", "x", "1 0", "f", "5 1", "t", "1 2", "1 2 0", "1 2 -1", "-3 4 1.5"},
       true,
       {" Logic number  7 is not a fitting parameter (1 to  6).", " " + sixParameters().parameters.descriptor[1].text(),
        " The delta increment must be greater than 0."},
       {5, 1, -3.0f, 4.0f, 1.5f}},
      {"a logic number alone names its own descriptor", {"1", "3", "t", "0 1 0.1"}, true, {}, {3, 3, 0.0f, 1.0f, 0.1f}},
      {"OK answered with something else", {"1", "2 0", "x"}, false, {}, {}},
      {"input ends", {"1", "2 0"}, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    KernelState state = sixParameters();
    FitState fit;
    fit.chiSquare = 1.0f;
    ConfidenceScan scan;
    RecordingConsole console;
    console.input = c.input;
    ASSERT_EQ(RIGINTInput(state, fit, scan, "t.con", "t.cov", console, RunRequest{}), c.accepted);
    EXPECT_EQ(console.errors.empty(), c.accepted);
    for (const auto& s : c.shown) EXPECT_GE(console.indexOf(s), 0) << s;
    if (!c.accepted) continue;
    EXPECT_TRUE(console.input.empty());
    const ConfidenceInterval& got = scan.interval[1];
    EXPECT_EQ(got.logic, c.expected.logic);
    EXPECT_EQ(got.field, c.expected.field);
    EXPECT_FLOAT_EQ(got.lower, c.expected.lower);
    EXPECT_FLOAT_EQ(got.upper, c.expected.upper);
    EXPECT_FLOAT_EQ(got.step, c.expected.step);
    EXPECT_EQ(state.parameters.value[got.logic], got.lower);
    EXPECT_EQ(fit.heldLogic, got.logic);
    EXPECT_TRUE(console.saw("RIGOROUS ERROR ANALYSIS IN PROGRESS..."));
  }
}

TEST(ConfidenceScan, LibraryTakesTheCallersAnswersOrStops) {
  struct Case {
    const char* name;
    int32_t count;
    int32_t logic;
    double step;
    bool accepted;
  } cases[] = {
      {"valid", 1, 2, 0.25, true},
      {"no parameters", 0, 2, 0.25, false},
      {"too many parameters", 21, 2, 0.25, false},
      {"unknown logic number", 1, 9, 0.25, false},
      {"zero step", 1, 2, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    KernelState state = sixParameters();
    FitState fit;
    fit.chiSquare = 1.0f;
    ConfidenceScan scan;
    RecordingConsole console;  // nothing to read: the library never waits
    RunRequest request;
    request.library = true;
    request.mode = 1;
    request.scanCount = c.count;
    request.scanLogic[1] = c.logic;
    request.scanRange[1] = {-3.0, -2.0, c.step};
    ASSERT_EQ(RIGINTInput(state, fit, scan, "t.con", "t.cov", console, request), c.accepted);
    EXPECT_EQ(console.errors.empty(), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(scan.interval[1].logic, 2);
    EXPECT_EQ(scan.interval[1].field, 2);
    EXPECT_FLOAT_EQ(scan.interval[1].step, 0.25f);
    EXPECT_EQ(state.parameters.value[2], -3.0f);
    EXPECT_TRUE(console.saw("Enter lower, upper bounds, and delta increment:-3 -2 0.25"));
  }
}

TEST(ConfidenceScan, UnopenableFileStopsTheRun) {
  TempDir dir;
  KernelState state = sixParameters();
  FitState fit;
  ConfidenceScan scan;
  RecordingConsole console;
  console.input = {"1", "1 0", "t", "1 2 0.5"};
  EXPECT_FALSE(RIGINTInput(state, fit, scan, "t.con", "no-such-folder/t.cov", console, RunRequest{}));
  ASSERT_EQ(console.errors.size(), 3u);
  EXPECT_EQ(console.errors[0], " Error in opening confidence interval result file.");
  EXPECT_EQ(console.errors[2], " Filename = " + formatA("no-such-folder/t.cov", 30));
}

TEST(ConfidenceScan, LevelsGoToTheRowOfEveryExperiment) {
  ConfidenceScan scan;
  scan.x67 = 2.5f;
  scan.x98 = 9.0f;
  std::vector<double> levels(2 * kLevelRows, 0.0);
  fillLevels(scan, 3, levels.data());
  for (int e = 1; e <= kLevelRows; ++e) {
    EXPECT_EQ(levels[e - 1], e <= 3 ? 2.5 : 0.0) << e;
    EXPECT_EQ(levels[kLevelRows + e - 1], e <= 3 ? 9.0 : 0.0) << e;
  }
}

}  // namespace
}  // namespace talvor
