// Behaviour of the fit engine on small plain models whose chi-squares are exact in binary
// floating point, so every decision of the search can be predicted by hand.

#include "kernel/fit/fit_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "support/line_fit.h"
#include "support/recording_console.h"

namespace talvor {
namespace {

using testing::LineEvaluator;
using testing::makeState;
using testing::RecordingConsole;

FitEnd runFit(KernelState& state, ExperimentEvaluator& evaluator, RecordingConsole& console, FitState& fit) {
  fit.flamde = state.settings.initialFlamde;
  return Fit(state, fit, evaluator, console).end;
}

// One point y = 2, model F = p from p = 1: chi = 1, and with flamde 1 the first step is 0.5,
// giving a trial chi of 0.25: an improvement of exactly 0.75.
// The console may hold lines back; the fit shows each evaluation pass as soon as its global
// chi-square is known, and tells its evaluator once, at its start, to drop what it cached.
TEST(FitEngine, ShowsEveryPassAtItsEndAndStartsItsEvaluatorAfresh) {
  struct FlushCountingConsole : RecordingConsole {
    std::vector<size_t> flushedAt;  // lines recorded at each flush
    void flush() override { flushedAt.push_back(lines.size()); }
  };
  struct CountingEvaluator : LineEvaluator {
    using LineEvaluator::LineEvaluator;
    int fitsBegun = 0;
    int callsAtBegin = -1;
    void beginFit() override {
      ++fitsBegun;
      callsAtBegin = calls;
    }
  };
  auto state = makeState({{{0.0f, 2.0f}}}, {1.0f}, {{1}});
  CountingEvaluator model(*state);
  FlushCountingConsole console;
  FitState fit;
  runFit(*state, model, console, fit);
  EXPECT_EQ(model.fitsBegun, 1);
  EXPECT_EQ(model.callsAtBegin, 0);
  int passes = 0;
  for (size_t i = 0; i < console.lines.size(); ++i) {
    if (console.lines[i].find("Global chisquare iteration #") == std::string::npos) continue;
    ++passes;
    EXPECT_NE(std::find(console.flushedAt.begin(), console.flushedAt.end(), i + 1), console.flushedAt.end())
        << "pass line " << i << " not flushed";
  }
  EXPECT_GT(passes, 0);
}

// A console that throws its lines away is spared the line of every point of every pass; the fit
// reaches the same values and chi-square as on a console that reads them.
TEST(FitEngine, ConsoleThatDiscardsLinesGetsNoPointLinesAndTheSameFit) {
  struct DiscardingConsole : RecordingConsole {
    bool discardsLines() const override { return true; }
  };
  const std::vector<std::vector<testing::Point>> points = {{{0.0f, 2.0f}, {1.0f, 3.0f}, {2.0f, 5.0f}}};
  auto shown = makeState(points, {1.0f, 1.0f}, {{1, 2}});
  auto discarded = makeState(points, {1.0f, 1.0f}, {{1, 2}});
  LineEvaluator shownModel(*shown), discardedModel(*discarded);
  RecordingConsole reading;
  DiscardingConsole discarding;
  FitState shownFit, discardedFit;
  EXPECT_EQ(runFit(*shown, shownModel, reading, shownFit), runFit(*discarded, discardedModel, discarding, discardedFit));
  EXPECT_EQ(shownFit.chiSquare, discardedFit.chiSquare);
  EXPECT_EQ(shown->parameters.value, discarded->parameters.value);
  // A point's line is its model value and its number; no other line ends in " 3".
  const auto pointLines = [](const RecordingConsole& c) {
    return std::count_if(c.lines.begin(), c.lines.end(), [](const std::string& l) {
      return l.size() > 2 && l.compare(l.size() - 2, 2, " 3") == 0 && l.find('=') == std::string::npos;
    });
  };
  EXPECT_GT(pointLines(reading), 0);
  EXPECT_EQ(pointLines(discarding), 0);
  EXPECT_EQ(discarding.saw("Global chisquare iteration #"), true);
}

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

// The caller's commands reach the fit only through the callback, polled before each experiment of
// a pass: a stop keeps the values of the last accepted step with their chi-squares, a quit ends
// at once, and no key is ever read.
TEST(FitEngine, CallbackStopsOrQuitsTheFit) {
  class Scripted : public IterationCallback {
   public:
    Scripted(int at, FitCommand command) : at_(at), command_(command) {}
    FitCommand poll() override { return ++polls == at_ ? command_ : FitCommand::kContinue; }
    int polls = 0;

   private:
    int at_;
    FitCommand command_;
  };
  struct Case {
    const char* name;
    int at;  // poll that answers; two experiments, so poll 3 opens the second pass
    FitCommand command;
    FitEnd end;
    int polls;
  } cases[] = {{"stop in the second pass", 3, FitCommand::kStopAndSave, FitEnd::kStoppedByUser, 3},
               {"quit in the first pass", 2, FitCommand::kQuit, FitEnd::kQuit, 2},
               {"never", 0, FitCommand::kContinue, FitEnd::kIterationLimit, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = makeState({{{0.0f, 2.0f}}, {{0.0f, 4.0f}}}, {1.0f, 1.0f}, {{1}, {2}});
    state->settings.maxIterations = 2;
    LineEvaluator model(*state);
    RecordingConsole console;
    console.keys = {'q'};  // a key waiting on a keyboard is not the fit's business
    FitState fit;
    fit.flamde = state->settings.initialFlamde;
    Scripted callback(c.at, c.command);
    const FitOutcome summary = Fit(*state, fit, model, console, &callback);
    EXPECT_EQ(summary.end, c.end);
    EXPECT_FALSE(summary.message.empty());
    EXPECT_EQ(summary.usable(), c.end != FitEnd::kQuit);
    EXPECT_EQ(callback.polls, c.polls);
    EXPECT_EQ(console.keys.size(), 1u);
    if (c.end == FitEnd::kStoppedByUser) {
      // One step was accepted before the stop: the reported chi-squares belong to the values kept,
      // y - p for each one-point experiment.
      const float r1 = 2.0f - state->parameters.value[1];
      const float r2 = 4.0f - state->parameters.value[2];
      EXPECT_NE(state->parameters.value[1], 1.0f);
      EXPECT_FLOAT_EQ(fit.localChiSquare[1], r1 * r1);
      EXPECT_FLOAT_EQ(fit.localChiSquare[2], r2 * r2);
      EXPECT_TRUE(console.saw("Stopping GLOBAL KERNEL and saving results..."));
    }
  }
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

// A damping of 0 is a valid start while no bound is hit; a violation cannot be cured by
// multiplying 0 by 10, so the fit ends with the values it had instead of looping for ever.
TEST(FitEngine, ZeroDampingEndsAtABoundViolationAndWorksWithoutOne) {
  struct Case {
    const char* name;
    float y1, y2;  // at x = 1 and 2; the model is p1 + p2 x, and both may not go below 0
    FitEnd end;
    float intercept;  // kept
  } cases[] = {{"step inside the bounds", 3.0f, 5.0f, FitEnd::kNoImprovement, 1.0f},
               {"step below zero", 1.0f, 3.0f, FitEnd::kBoundsBlocked, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = makeState({{{1.0f, c.y1}, {2.0f, c.y2}}}, {1.0f, 1.0f}, {{1, 2}});
    state->settings.initialFlamde = 0.0f;
    LineEvaluator model(*state);
    RecordingConsole console;
    FitState fit;
    EXPECT_EQ(runFit(*state, model, console, fit), c.end);
    EXPECT_NEAR(state->parameters.value[1], c.intercept, 1e-5f);
    EXPECT_EQ(console.saw("Every trial step violates a parameter bound"), c.end == FitEnd::kBoundsBlocked);
  }
}

// Values that are not numbers at the start end the run, naming the experiment and point, before
// anything could be reported as a complete analysis.
TEST(FitEngine, NonFiniteModelAtTheStartEndsTheRun) {
  auto state = makeState({{{0.0f, 2.0f}, {1.0f, 3.0f}}}, {1.0f, 1.0f}, {{1, 2}});
  LineEvaluator model(*state);
  model.script = [](int call, ModelValues& out) {
    if (call != 1) return false;
    out[2] = std::numeric_limits<float>::quiet_NaN();
    return true;
  };
  RecordingConsole console;
  FitState fit;
  fit.flamde = 1.0f;
  const FitOutcome outcome = Fit(*state, fit, model, console);
  EXPECT_EQ(outcome.end, FitEnd::kFatal);
  EXPECT_FALSE(outcome.usable());
  ASSERT_FALSE(console.errors.empty());
  EXPECT_EQ(console.errors[0],
            " Experiment #  1, point #  2: the model value is not a finite number at the current parameter values.");
}

// A zero or negative derivative epsilon takes the fallback step of 0.01, as a parameter of 0 does.
TEST(FitEngine, NonPositiveEpsilonTakesTheFallbackStep) {
  class Recording : public LineEvaluator {
   public:
    using LineEvaluator::LineEvaluator;
    std::vector<float> seen;
    bool evaluate(int e, const ParameterVector& p, ModelValues& out) override {
      seen.push_back(p[1]);
      return LineEvaluator::evaluate(e, p, out);
    }
  };
  for (const float epsilon : {0.0f, -1.0e-3f}) {
    SCOPED_TRACE(epsilon);
    auto state = makeState({{{0.0f, 2.0f}}}, {1.0f}, {{1}});
    state->settings.derivativeEpsilon = epsilon;
    state->settings.maxIterations = 0;
    Recording model(*state);
    RecordingConsole console;
    FitState fit;
    runFit(*state, model, console, fit);
    ASSERT_GE(model.seen.size(), 3u);  // value, then central differences
    EXPECT_FLOAT_EQ(model.seen[1], 1.01f);
    EXPECT_FLOAT_EQ(model.seen[2], 0.99f);
  }
}

}  // namespace
}  // namespace talvor
