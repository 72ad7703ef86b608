// Behaviour of the fit engine on small plain models whose chi-squares are exact in binary
// floating point, so every decision of the search can be predicted by hand.

#include "kernel/fit/fit_engine.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/recording_console.h"

namespace talvor {
namespace {

using testing::RecordingConsole;

struct Point {
  float x, y;
};

// One experiment per point list; every experiment carries the given logic numbers.
std::unique_ptr<KernelState> makeState(const std::vector<std::vector<Point>>& experiments, std::vector<float> start,
                                       const std::vector<std::vector<int>>& logic, const std::vector<int>& fixedLogic = {}) {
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

FitEnd runFit(KernelState& state, ExperimentEvaluator& evaluator, RecordingConsole& console, FitState& fit) {
  fit.flamde = state.settings.initialFlamde;
  return Fit(state, fit, evaluator, console);
}

// One point y = 2, model F = p from p = 1: chi = 1, and with flamde 1 the first step is 0.5,
// giving a trial chi of 0.25: an improvement of exactly 0.75.
TEST(FitEngine, ImprovementEqualToSmallestChangeEndsAsConvergedAndKeepsTheValue) {
  auto state = makeState({{{0.0f, 2.0f}}}, {1.0f}, {{1}});
  state->settings.smallestChange = 0.75f;
  LineEvaluator model(*state);
  RecordingConsole console;
  FitState fit;
  EXPECT_EQ(runFit(*state, model, console, fit), FitEnd::kConverged);
  EXPECT_EQ(state->parameters.value[1], 1.0f);
  EXPECT_EQ(fit.chiSquare, 1.0f);

  auto accepting = makeState({{{0.0f, 2.0f}}}, {1.0f}, {{1}});
  accepting->settings.smallestChange = 0.7499f;
  LineEvaluator model2(*accepting);
  FitState fit2;
  runFit(*accepting, model2, console, fit2);
  EXPECT_GT(fit2.iteration, 1);
}

TEST(FitEngine, IterationLimitCountsAcceptedStepsPlusOne) {
  auto state = makeState({{{0.0f, 2.0f}}}, {1.0f}, {{1}});
  state->settings.maxIterations = 3;
  LineEvaluator model(*state);
  RecordingConsole console;
  FitState fit;
  EXPECT_EQ(runFit(*state, model, console, fit), FitEnd::kIterationLimit);
  EXPECT_EQ(fit.iteration, 4);
  // The chi-square reported is that of the values kept.
  const float r = 2.0f - state->parameters.value[1];
  EXPECT_FLOAT_EQ(fit.chiSquare, r * r);
}

// Calls 1-3 are the first evaluation pass (model and two central differences); every later call
// is a trial pass until one is accepted.
TEST(FitEngine, ElevenRejectionsEndTheFitTenDoNot) {
  for (int goodTrial : {0, 11}) {
    auto state = makeState({{{0.0f, 2.0f}}}, {1.0f}, {{1}});
    state->settings.initialFlamde = 1e-12f;  // ten rejections later the step is still visible
    LineEvaluator model(*state);
    model.script = [goodTrial](int call, ModelValues& out) {
      const int trial = call - 3;
      if (trial >= 1 && trial != goodTrial && trial <= 11) out[1] = 12.0f;  // worse than the start
      return true;
    };
    RecordingConsole console;
    FitState fit;
    const FitEnd end = runFit(*state, model, console, fit);
    if (goodTrial == 0) {
      EXPECT_EQ(end, FitEnd::kNoImprovement);
      EXPECT_EQ(model.calls, 3 + 11);
      EXPECT_EQ(state->parameters.value[1], 1.0f);
      EXPECT_EQ(fit.chiSquare, 1.0f);
    } else {
      EXPECT_GE(fit.iteration, 2) << "the eleventh trial was accepted";
    }
  }
}

TEST(FitEngine, FixedParameterKeepsItsValueAndIsDroppedInEverySolve) {
  auto state = makeState({{{0.0f, 1.0f}, {1.0f, 3.0f}, {2.0f, 5.0f}}}, {0.5f, 3.0f}, {{1, 2}}, {2});
  LineEvaluator model(*state);
  RecordingConsole console;
  FitState fit;
  runFit(*state, model, console, fit);
  EXPECT_EQ(state->parameters.value[2], 3.0f);
  int svdLines = 0;
  for (const auto& l : console.lines) svdLines += l == " SVD:  2" ? 1 : 0;
  EXPECT_GE(svdLines, fit.iteration);
  // With the slope held at 3 the best intercept is the mean of y - 3x = (1 + 0 - 1) / 3 = 0.
  EXPECT_NEAR(state->parameters.value[1], 0.0f, 1e-3f);  // chi = 2 + 3 p^2 stops falling in float near 2e-4
}

// A constant shared by two experiments (one logic number) fits the mean of both; a constant of
// its own fits its experiment alone.
TEST(FitEngine, SharedLogicNumberCollectsBothExperiments) {
  auto shared = makeState({{{0.0f, 1.0f}, {1.0f, 1.0f}}, {{0.0f, 3.0f}, {1.0f, 3.0f}}}, {1.5f}, {{1}, {1}});
  shared->settings.smallestChange = 1e-7f;
  LineEvaluator model(*shared);
  RecordingConsole console;
  FitState fit;
  runFit(*shared, model, console, fit);
  EXPECT_NEAR(shared->parameters.value[1], 2.0f, 1e-3f);

  auto separate = makeState({{{0.0f, 1.0f}, {1.0f, 1.0f}}, {{0.0f, 3.0f}, {1.0f, 3.0f}}}, {1.5f, 1.5f}, {{1}, {2}});
  separate->settings.smallestChange = 1e-7f;
  LineEvaluator model2(*separate);
  FitState fit2;
  runFit(*separate, model2, console, fit2);
  EXPECT_NEAR(separate->parameters.value[1], 1.0f, 1e-3f);
  EXPECT_NEAR(separate->parameters.value[2], 3.0f, 1e-3f);
}

TEST(FitEngine, KeyboardCommands) {
  struct Case {
    const char* name;
    char command;
    FitEnd end;
  } cases[] = {{"quit", 'q', FitEnd::kQuit}, {"stop", 'S', FitEnd::kStoppedByUser}, {"other", 'x', FitEnd::kIterationLimit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = makeState({{{0.0f, 2.0f}}, {{0.0f, 4.0f}}}, {1.0f, 1.0f}, {{1}, {2}});
    state->settings.maxIterations = 1;
    LineEvaluator model(*state);
    RecordingConsole console;
    console.keys = {c.command};
    FitState fit;
    EXPECT_EQ(runFit(*state, model, console, fit), c.end);
    EXPECT_TRUE(console.saw("Keyboard interupt detected..."));
    // The pressed key is the command: nothing more is read, and the three lines come once.
    EXPECT_TRUE(console.keys.empty());
    int prompts = 0;
    for (const auto& l : console.lines) prompts += l == " Enter S to stop and save results." ? 1 : 0;
    EXPECT_EQ(prompts, 1);
    if (c.end == FitEnd::kStoppedByUser) {
      // Stopped in the first pass: the values and the chi-squares reported are the starting ones.
      EXPECT_EQ(state->parameters.value[1], 1.0f);
      EXPECT_EQ(fit.localChiSquare[1], 1.0f);
      EXPECT_EQ(fit.localChiSquare[2], 9.0f);
    }
  }
}

// A free energy may not be negative: a start below zero would make every trial a violation and
// the damping grow without end, so the fit ends at once and says which parameter.
TEST(FitEngine, StartingValueOutsideItsBoundsEndsTheFit) {
  auto state = makeState({{{0.0f, 2.0f}}}, {-1.0f}, {{1}});
  LineEvaluator model(*state);
  RecordingConsole console;
  FitState fit;
  EXPECT_EQ(runFit(*state, model, console, fit), FitEnd::kNoImprovement);
  ASSERT_FALSE(console.errors.empty());
  EXPECT_EQ(console.errors[0].rfind(" Parameter of  1 = ", 0), 0u) << console.errors[0];
  EXPECT_EQ(state->parameters.value[1], -1.0f);
  EXPECT_EQ(fit.chiSquare, 9.0f);  // of the value kept: (2 - (-1))^2
}

TEST(FitEngine, DegreesOfFreedomOfZeroCountAsOne) {
  EXPECT_EQ(localDegreesOfFreedom(3, 2, 0), 1);
  EXPECT_EQ(localDegreesOfFreedom(1, 1, 0), 1);
  EXPECT_EQ(localDegreesOfFreedom(10, 3, 1), 7);
}

}  // namespace
}  // namespace talvor
