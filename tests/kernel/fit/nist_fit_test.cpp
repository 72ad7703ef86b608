// The fit engine, driven through plain model functions, against the certified answers of the
// NIST nonlinear regression problems. Problems with more than 50 observations are split into
// experiments of at most 50 points that share every parameter through their logic numbers: the
// same minimum, reached through the engine's linking.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/fit/fit_engine.h"
#include "support/recording_console.h"

namespace talvor {
namespace {

using Model = std::function<double(const double* b, double x)>;

struct NistProblem {
  std::vector<double> start1, start2, certified;
  std::vector<double> x, y;
};

NistProblem loadNist(const std::string& name) {
  std::ifstream in(std::string(TALVOR_REFERENCE_DIR) + "/nist/" + name + ".dat");
  EXPECT_TRUE(in.good()) << name;
  NistProblem p;
  std::string line;
  int dataHeaders = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (dataHeaders == 2) {
      std::istringstream ss(line);
      double y, x;
      if (ss >> y >> x) {
        p.y.push_back(y);
        p.x.push_back(x);
      }
      continue;
    }
    if (line.rfind("Data:", 0) == 0) {
      ++dataHeaders;
      continue;
    }
    const size_t eq = line.find(" = ");
    if (line.size() > 4 && line[2] == 'b' && eq != std::string::npos) {
      std::istringstream ss(line.substr(eq + 3));
      double s1, s2, c, sd;
      ss >> s1 >> s2 >> c >> sd;
      p.start1.push_back(s1);
      p.start2.push_back(s2);
      p.certified.push_back(c);
    }
  }
  return p;
}

const double kPi = 3.14159265358979323846;

const std::map<std::string, Model>& models() {
  static const std::map<std::string, Model> m = {
      {"Misra1a", [](const double* b, double x) { return b[0] * (1 - std::exp(-b[1] * x)); }},
      {"Misra1b", [](const double* b, double x) { return b[0] * (1 - std::pow(1 + b[1] * x / 2, -2)); }},
      {"Misra1c", [](const double* b, double x) { return b[0] * (1 - std::pow(1 + 2 * b[1] * x, -0.5)); }},
      {"Misra1d", [](const double* b, double x) { return b[0] * b[1] * x / (1 + b[1] * x); }},
      {"Chwirut1", [](const double* b, double x) { return std::exp(-b[0] * x) / (b[1] + b[2] * x); }},
      {"Chwirut2", [](const double* b, double x) { return std::exp(-b[0] * x) / (b[1] + b[2] * x); }},
      {"DanWood", [](const double* b, double x) { return b[0] * std::pow(x, b[1]); }},
      {"Gauss1", nullptr},
      {"Gauss2", nullptr},
      {"Gauss3", nullptr},
      {"Lanczos1", nullptr},
      {"Lanczos2", nullptr},
      {"Lanczos3", nullptr},
      {"Kirby2",
       [](const double* b, double x) { return (b[0] + b[1] * x + b[2] * x * x) / (1 + b[3] * x + b[4] * x * x); }},
      {"Hahn1",
       [](const double* b, double x) {
         return (b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x) / (1 + b[4] * x + b[5] * x * x + b[6] * x * x * x);
       }},
      {"MGH17", [](const double* b, double x) { return b[0] + b[1] * std::exp(-x * b[3]) + b[2] * std::exp(-x * b[4]); }},
      {"Roszman1", [](const double* b, double x) { return b[0] - b[1] * x - std::atan(b[2] / (x - b[3])) / kPi; }},
      {"ENSO",
       [](const double* b, double x) {
         return b[0] + b[1] * std::cos(2 * kPi * x / 12) + b[2] * std::sin(2 * kPi * x / 12) +
                b[4] * std::cos(2 * kPi * x / b[3]) + b[5] * std::sin(2 * kPi * x / b[3]) +
                b[7] * std::cos(2 * kPi * x / b[6]) + b[8] * std::sin(2 * kPi * x / b[6]);
       }},
  };
  return m;
}

double gauss(const double* b, double x) {
  return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-(x - b[3]) * (x - b[3]) / (b[4] * b[4])) +
         b[5] * std::exp(-(x - b[6]) * (x - b[6]) / (b[7] * b[7]));
}

double lanczos(const double* b, double x) {
  return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-b[3] * x) + b[4] * std::exp(-b[5] * x);
}

Model modelOf(const std::string& name) {
  if (name.rfind("Gauss", 0) == 0) return gauss;
  if (name.rfind("Lanczos", 0) == 0) return lanczos;
  return models().at(name);
}

// The plain model: every experiment evaluates the same function at its own abscissas.
class FunctionEvaluator : public ExperimentEvaluator {
 public:
  FunctionEvaluator(const KernelState& state, Model model) : state_(state), model_(std::move(model)) {}
  bool evaluate(int e, const ParameterVector& p, ModelValues& out) override {
    double b[kMaxParameters];
    for (int i = 0; i < state_.parameters.count; ++i) b[i] = p[i + 1];
    const CurveData& c = state_.curve[state_.experiment[e].timeDomainIndex];
    for (int i = c.firstPoint; i <= c.lastPoint; ++i) out[i] = static_cast<float>(model_(b, c.points[i].x));
    return true;
  }

 private:
  const KernelState& state_;
  Model model_;
};

std::unique_ptr<KernelState> stateFor(const NistProblem& p, const std::vector<double>& start) {
  auto state = std::make_unique<KernelState>();
  KernelSettings& s = state->settings;
  s.svdThreshold = 1.0e-7f;
  s.initialFlamde = 0.01f;
  s.maxIterations = 999;
  s.smallestChange = 0.0f;  // run to the float-precision minimum (ended by rejections)
  s.derivativeEpsilon = 1.0e-3f;
  s.automaticMode = true;
  const int n = static_cast<int>(start.size());
  state->parameters.count = n;
  for (int i = 1; i <= n; ++i) {
    state->parameters.value[i] = static_cast<float>(start[i - 1]);
    state->parameters.descriptor[i] = "            b" + std::to_string(i);
    state->parameters.descriptor[i].resize(kDescriptorWidth, ' ');
  }
  const int points = static_cast<int>(p.x.size());
  const int experiments = (points + kMaxPoints - 1) / kMaxPoints;
  for (int e = 1; e <= experiments; ++e) {
    ExperimentRecord& ex = state->experiment[e];
    ex.dataType = "TIMEGS";
    ex.timeDomainIndex = e;
    for (int j = 1; j <= n; ++j) ex.slots[j] = {j, j};
    CurveData& c = state->curve[e];
    const int first = (e - 1) * points / experiments;
    const int last = e * points / experiments;
    c.firstPoint = 1;
    c.lastPoint = last - first;
    for (int i = first; i < last; ++i)
      c.points[i - first + 1] = {static_cast<float>(p.x[static_cast<size_t>(i)]),
                                 static_cast<float>(p.y[static_cast<size_t>(i)]), 1.0f};
  }
  state->experimentCount = experiments;
  state->timeDomainCount = experiments;
  return state;
}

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
                                           LowerCase{"Chwirut2", 3.3}, LowerCase{"DanWood", 4},
                                           LowerCase{"Gauss1", 4}, LowerCase{"Gauss2", 4}),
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
