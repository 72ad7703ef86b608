#pragma once
// Small plain fitting problems for tests of the fit engine and of what drives it: straight lines
// whose chi-squares are exact in binary floating point.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/fit/fit_engine.h"
#include "kernel/model/kernel_data.h"

namespace talvor::testing {

struct Point {
  float x, y;
};

// One experiment per point list; every experiment carries the given logic numbers.
inline std::unique_ptr<KernelState> makeState(const std::vector<std::vector<Point>>& experiments,
                                              std::vector<float> start, const std::vector<std::vector<int>>& logic,
                                              const std::vector<int>& fixedLogic = {}) {
  auto state = std::make_unique<KernelState>();
  KernelSettings& s = state->settings;
  s.svdThreshold = 1.0e-6f;
  s.initialFlamde = 1.0f;
  s.maxIterations = 50;
  s.smallestChange = 0.0f;
  s.derivativeEpsilon = 0.5f;  // steps that make central differences of a linear model exact
  s.automaticMode = false;
  state->parameters.count = static_cast<int>(start.size());
  for (size_t i = 0; i < start.size(); ++i) {
    const int l = static_cast<int>(i) + 1;
    state->parameters.value[l] = start[i];
    std::string text = "            deltaG";
    for (int f : fixedLogic)
      if (f == l) text += "fix";
    text.resize(kDescriptorWidth, ' ');
    state->parameters.descriptor[l] = text;
  }
  for (size_t e = 0; e < experiments.size(); ++e) {
    const int k = static_cast<int>(e) + 1;
    ExperimentRecord& ex = state->experiment[k];
    ex.dataType = "TIMEGS";
    ex.timeDomainIndex = k;
    for (size_t j = 0; j < logic[e].size(); ++j) ex.slots[j + 1] = {logic[e][j], logic[e][j]};
    CurveData& c = state->curve[k];
    c.firstPoint = 1;
    c.lastPoint = static_cast<int>(experiments[e].size());
    for (size_t i = 0; i < experiments[e].size(); ++i)
      c.points[i + 1] = {experiments[e][i].x, experiments[e][i].y, 1.0f};
  }
  state->experimentCount = static_cast<int>(experiments.size());
  state->timeDomainCount = state->experimentCount;
  return state;
}

// F(x) = p(L1) + p(L2) * x over the experiment's slots; `script` may override a call's values.
class LineEvaluator : public ExperimentEvaluator {
 public:
  explicit LineEvaluator(const KernelState& state) : state_(state) {}
  std::function<bool(int call, ModelValues&)> script;  // true: the call's values were replaced
  int calls = 0;

  bool evaluate(int e, const ParameterVector& p, ModelValues& out) override {
    ++calls;
    const ExperimentRecord& ex = state_.experiment[e];
    const CurveData& c = state_.curve[ex.timeDomainIndex];
    for (int i = c.firstPoint; i <= c.lastPoint; ++i) {
      out[i] = p[ex.slots[1].logic];
      if (ex.slots[2].logic != 0) out[i] += p[ex.slots[2].logic] * c.points[i].x;
    }
    if (script) script(calls, out);
    return true;
  }

 private:
  const KernelState& state_;
};

}  // namespace talvor::testing
