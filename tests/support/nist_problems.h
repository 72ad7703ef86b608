/*
 * Reads a NIST problem file into its starts, certified values and data, picks the problem's model
 * function by name, and turns the problem plus one start into a kernel state. FunctionEvaluator
 * must be built on the state that stateFor returns, since it reads that state's parameter count
 * and curves on every call. Parameters in the state are numbered from 1, while every model
 * function indexes its b array from 0, so parameter i is b[i - 1].
 */
#pragma once
// The certified NIST nonlinear regression problems in tests/reference/nist, their model
// functions, and a kernel state that fits them: problems of more than 50 observations are split
// into experiments of at most 50 points sharing every parameter through their logic numbers.

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/fit/fit_engine.h"

namespace talvor::testing {

using Model = std::function<double(const double* b, double x)>;

// A NIST StRD nonlinear regression problem: both starts, the certified values and standard
// deviations, and the data.
struct NistProblem {
  // The four lists run in parallel, with one entry per parameter line in file order.
  std::vector<double> start1, start2, certified, deviation;
  std::vector<double> x, y;
};

inline NistProblem loadNist(const std::string& name) {
  std::ifstream in(std::string(TALVOR_REFERENCE_DIR) + "/nist/" + name + ".dat");
  EXPECT_TRUE(in.good()) << name;
  NistProblem p;
  std::string line;
  int dataHeaders = 0;
  while (std::getline(in, line)) {
    // Dropping a trailing carriage return lets files with CRLF endings parse the same as plain
    // ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Rows are read as data only after the second line that begins with "Data:"; the first such
    // line is just counted.
    if (dataHeaders == 2) {
      std::istringstream ss(line);
      double y, x;
      // Each row holds y first, then x; a row that does not read as two numbers is skipped.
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
    // The size check keeps line[2] in bounds; a parameter line has 'b' at column 2 and its four
    // numbers after " = ".
    if (line.size() > 4 && line[2] == 'b' && eq != std::string::npos) {
      std::istringstream ss(line.substr(eq + 3));
      double s1, s2, c, sd;
      ss >> s1 >> s2 >> c >> sd;
      p.start1.push_back(s1);
      p.start2.push_back(s2);
      p.certified.push_back(c);
      p.deviation.push_back(sd);
    }
  }
  return p;
}

inline constexpr double kPi = 3.14159265358979323846;

// The map is built once, on first call. The Gauss and Lanczos entries hold nullptr, because
// modelOf answers those names before it looks in the map.
inline const std::map<std::string, Model>& models() {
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
      {"MGH17",
       [](const double* b, double x) { return b[0] + b[1] * std::exp(-x * b[3]) + b[2] * std::exp(-x * b[4]); }},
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

inline double gauss(const double* b, double x) {
  return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-(x - b[3]) * (x - b[3]) / (b[4] * b[4])) +
         b[5] * std::exp(-(x - b[6]) * (x - b[6]) / (b[7] * b[7]));
}

inline double lanczos(const double* b, double x) {
  return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-b[3] * x) + b[4] * std::exp(-b[5] * x);
}

inline Model modelOf(const std::string& name) {
  // The prefix checks run first, so every Gauss or Lanczos name gets its shared function; any
  // other name not in the map makes at() throw std::out_of_range.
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
    // This copies parameters 1 through count into b[0] through b[count - 1], so count must not
    // exceed kMaxParameters.
    for (int i = 0; i < state_.parameters.count; ++i) b[i] = p[i + 1];
    const CurveData& c = state_.curve[state_.experiment[e].timeDomainIndex];
    // The model is computed in double, and only the stored value is narrowed to float.
    for (int i = c.firstPoint; i <= c.lastPoint; ++i) out[i] = static_cast<float>(model_(b, c.points[i].x));
    return true;
  }

 private:
  const KernelState& state_;
  Model model_;
};

// Experiments of at most 50 points that share every parameter: the certified minimum reached
// through linked logic numbers.
inline std::unique_ptr<KernelState> stateFor(const NistProblem& p, const std::vector<double>& start) {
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
    std::string text = "            b" + std::to_string(i);
    text.resize(kDescriptorWidth, ' ');
    state->parameters.descriptor[i] = text;
  }
  const int points = static_cast<int>(p.x.size());
  // This is a ceiling division. With kMaxPoints at 50, 214 points give (214 + 49) / 50 = 5
  // experiments.
  const int experiments = (points + kMaxPoints - 1) / kMaxPoints;
  for (int e = 1; e <= experiments; ++e) {
    ExperimentRecord& ex = state->experiment[e];
    ex.dataType = "TIMEGS";
    ex.timeDomainIndex = e;
    // Each slot j points at parameter j in every experiment, so all experiments fit one shared
    // parameter set.
    for (int j = 1; j <= n; ++j) ex.slots[j] = {j, j};
    CurveData& c = state->curve[e];
    // Integer division spreads the points evenly. For 214 points in 5 experiments the bounds are
    // 0, 42, 85, 128, 171 and 214, giving 42 points in the first experiment and 43 in each other.
    const int first = (e - 1) * points / experiments;
    const int last = e * points / experiments;
    c.firstPoint = 1;
    // Each curve's points are renumbered from 1, so local index i - first + 1 holds global row i.
    c.lastPoint = last - first;
    for (int i = first; i < last; ++i)
      c.points[i - first + 1] = {static_cast<float>(p.x[static_cast<size_t>(i)]),
                                 static_cast<float>(p.y[static_cast<size_t>(i)]), 1.0f};
  }
  // Each experiment is its own time domain, which matches setting timeDomainIndex to e.
  state->experimentCount = experiments;
  state->timeDomainCount = experiments;
  return state;
}

}  // namespace talvor::testing
