// The console's keys reach a fit through the keyboard callback that the run supplies.

#include "kernel/run/keyboard_interrupt.h"

#include <gtest/gtest.h>

#include "support/line_fit.h"
#include "support/recording_console.h"

namespace talvor {
namespace {

using testing::LineEvaluator;
using testing::makeState;
using testing::RecordingConsole;

FitEnd runFit(KernelState& state, ExperimentEvaluator& evaluator, RecordingConsole& console, FitState& fit) {
  fit.flamde = state.settings.initialFlamde;
  KeyboardInterrupt keyboard(console);
  return Fit(state, fit, evaluator, console, &keyboard).end;
}

TEST(KeyboardInterrupt, KeyboardCommands) {
  struct Case {
    const char* name;
    char command;
    FitEnd end;
  } cases[] = {
      {"quit", 'q', FitEnd::kQuit}, {"stop", 'S', FitEnd::kStoppedByUser}, {"other", 'x', FitEnd::kIterationLimit}};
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

}  // namespace
}  // namespace talvor
