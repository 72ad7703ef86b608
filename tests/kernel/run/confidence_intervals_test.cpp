// The confidence scan: its chi-square levels against the F distribution computed here by other
// means, the grid it walks, and its two files read back through the columns the desktop program
// reads.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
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

// Drives the scan as the fit engine does: a refit between record steps.
void runScan(KernelState& state, FitState& fit, ConfidenceScan& scan, RecordingConsole& console,
             const std::function<void()>& refit) {
  for (int guard = 0; guard < 100; ++guard) {
    refit();
    if (RIGINTRecord(state, fit, scan, console) == ScanStep::kComplete) return;
  }
  FAIL() << "scan did not complete";
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

float number(const std::string& field) {
  float v = 0.0f;
  EXPECT_TRUE(parseFreeReal(trim(field), v)) << "[" << field << "]";
  return v;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(ConfidenceScan, WalksTheGridFromTheBestFitAndWritesBothFiles) {
  TempDir dir;
  KernelState state = sixParameters();
  const ParameterVector best = state.parameters.value;
  FitState fit;
  fit.chiSquare = 2.0f;
  fit.degreesOfFreedom = 10;
  fit.iteration = 7;
  fit.flamde = 1e-5f;
  ConfidenceScan scan;
  RecordingConsole console;
  // Interval 1: parameter 1 from 1 to 2 by 0.25; interval 2: parameter 4, named by descriptor 3,
  // with a step beyond its range.
  console.input = {"2", "1 0", "t", "1 2 0.25", "4 3", "t", "0.5 0.6 1"};
  ASSERT_TRUE(RIGINTInput(state, fit, scan, "t.con", "t.cov", console, RunRequest{}));
  EXPECT_EQ(scan.x67, chiSquareLevel(0.67f, 2.0f, 10, console));
  EXPECT_EQ(scan.x98, chiSquareLevel(0.9772f, 2.0f, 10, console));

  struct Point {
    int held;
    float value, chi;
    ParameterVector refitted;
  };
  std::vector<Point> points;
  runScan(state, fit, scan, console, [&] {
    const int held = fit.heldLogic;
    ASSERT_TRUE(held == 1 || held == 4);
    EXPECT_EQ(fit.iteration, 1);
    EXPECT_FLOAT_EQ(fit.flamde, 0.01f);
    for (int j = 1; j <= 6; ++j) {
      if (j != held) {
        EXPECT_EQ(state.parameters.value[j], best[j]) << "parameter " << j;
      }
    }
    auto& p = state.parameters.value;
    const float grid = p[held];
    for (int j = 1; j <= 6; ++j)
      if (j != held) p[j] = best[j] * (1.0f + 0.1f * grid);
    fit.chiSquare = 2.0f + (grid - best[held]) * (grid - best[held]);
    fit.iteration = 5;
    fit.flamde = 1e-4f;
    points.push_back({held, grid, fit.chiSquare, p});
  });
  EXPECT_EQ(fit.heldLogic, 0);
  EXPECT_EQ(state.parameters.value, best);
  ASSERT_EQ(points.size(), 5u);
  const float grid[] = {1.0f, 1.25f, 1.5f, 1.75f, 0.5f};
  for (size_t k = 0; k < points.size(); ++k) EXPECT_EQ(points[k].value, grid[k]);
  EXPECT_TRUE(console.saw("Confidence interval analysis complete."));
  EXPECT_TRUE(console.saw(" See confidence interval file = t.con"));

  // The confidence file, as the desktop program reads it.
  const auto con = linesOf(dir.read("t.con"));
  ASSERT_EQ(con.size(), 7u);
  const size_t pointLine[] = {0, 1, 2, 3, 5};
  for (size_t k = 0; k < 5; ++k) {
    const std::string& l = con[pointLine[k]];
    EXPECT_EQ(l.substr(1, 30), state.parameters.descriptor[k < 4 ? 1 : 3].text());
    EXPECT_EQ(l.find("---"), std::string::npos);
    EXPECT_FLOAT_EQ(number(columns(l, 34, 48)), points[k].value);
    EXPECT_FLOAT_EQ(number(columns(l, 49, 63)), points[k].chi);
  }
  EXPECT_EQ(con[4], std::string(47, '-'));
  EXPECT_EQ(con[6], std::string(47, '-'));

  // The covariance file: names, dashes, then two lines per point, closed per interval.
  const auto cov = linesOf(dir.read("t.cov"));
  ASSERT_EQ(cov.size(), 6u + 1u + 2u * 5u + 2u);
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(cov[j - 1], " column " + formatI(j, 3) + " = " + state.parameters.descriptor[j].text());
    EXPECT_EQ(trim(columns(cov[j - 1], 26, 55)), trim(state.parameters.descriptor[j].text().substr(11)));
  }
  EXPECT_EQ(cov[6], std::string(47, '-'));
  size_t line = 7;
  for (size_t k = 0; k < 5; ++k) {
    for (int j = 1; j <= 6; ++j) {
      const int start = 1 + 13 * ((j - 1) % 5);
      const float v = number(columns(cov[line + (j - 1) / 5], start, start + 11));
      const float expected = points[k].refitted[j];
      EXPECT_NEAR(v, expected, 1e-5 * std::fabs(expected)) << "point " << k << " parameter " << j;
    }
    line += 2;
    if (k == 3 || k == 4) {
      const std::string& held = state.parameters.descriptor[k == 3 ? 1 : 4].text();
      EXPECT_EQ(cov[line], " Confidence interval on parameter = " + held);
      ++line;
    }
  }
}

TEST(ConfidenceScan, StopClosesTheCurrentBlocksAndStartsNoFurtherGridValue) {
  TempDir dir;
  KernelState state = sixParameters();
  const ParameterVector best = state.parameters.value;
  FitState fit;
  fit.chiSquare = 2.0f;
  fit.degreesOfFreedom = 10;
  ConfidenceScan scan;
  RecordingConsole console;
  // Two intervals; the caller stops during the second refit of the first.
  console.input = {"2", "1 0", "t", "1 2 0.25", "4 3", "t", "0.5 0.6 1"};
  ASSERT_TRUE(RIGINTInput(state, fit, scan, "t.con", "t.cov", console, RunRequest{}));
  EXPECT_EQ(RIGINTRecord(state, fit, scan, console), ScanStep::kRefit);
  EXPECT_EQ(RIGINTRecord(state, fit, scan, console, true), ScanStep::kComplete);
  EXPECT_EQ(fit.heldLogic, 0);
  EXPECT_EQ(state.parameters.value, best);
  EXPECT_TRUE(console.saw("Confidence interval analysis stopped on request."));
  EXPECT_FALSE(console.saw("Confidence interval analysis complete."));

  // Two points and the closing dashes; in t.cov the names, two vectors and the closing line.
  const auto con = linesOf(dir.read("t.con"));
  ASSERT_EQ(con.size(), 3u);
  EXPECT_EQ(con[2], std::string(47, '-'));
  const auto cov = linesOf(dir.read("t.cov"));
  ASSERT_EQ(cov.size(), 6u + 1u + 2u * 2u + 1u);
  EXPECT_EQ(cov.back(), " Confidence interval on parameter = " + state.parameters.descriptor[1].text());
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
