#include "kernel/run/run_interrupt.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/recording_console.h"

namespace talvor {
namespace {

using testing::RecordingConsole;

struct RecordingMonitor : RunMonitor {
  std::vector<RunProgress> reports;
  bool stop = false;
  void progress(const RunProgress& p) override { reports.push_back(p); }
  bool stopRequested() override { return stop; }
};

TEST(RunInterrupt, ReportsProgressWhenItMovesAndStopsAsS) {
  auto state = std::make_unique<KernelState>();
  FitState fit;
  RecordingConsole console;
  RecordingMonitor monitor;
  RunInterrupt interrupt(console, &monitor, *state, fit);
  fit.iteration = 1;
  fit.chiSquare = 4.0f;
  EXPECT_EQ(interrupt.poll(), FitCommand::kContinue);
  EXPECT_EQ(interrupt.poll(), FitCommand::kContinue);  // nothing moved: no second report
  fit.iteration = 2;
  fit.chiSquare = 3.0f;
  EXPECT_EQ(interrupt.poll(), FitCommand::kContinue);
  ASSERT_EQ(monitor.reports.size(), 2u);
  EXPECT_EQ(monitor.reports[1].iteration, 2);
  EXPECT_EQ(monitor.reports[1].chiSquare, 3.0f);
  EXPECT_EQ(monitor.reports[1].scanParameter, 0);

  // In a scan from 1 to 2 by 0.25 the grid values are 1, 1.25, 1.5, 1.75: at 1.5 the third of four.
  ConfidenceScan scan;
  scan.count = 1;
  scan.interval[1] = {3, 3, 1.0f, 2.0f, 0.25f};
  state->parameters.value[3] = 1.5f;
  interrupt.followScan(&scan);
  EXPECT_EQ(interrupt.poll(), FitCommand::kContinue);
  EXPECT_EQ(monitor.reports.back().scanParameter, 1);
  EXPECT_EQ(monitor.reports.back().scanPoint, 3);
  EXPECT_EQ(monitor.reports.back().scanPoints, 4);

  EXPECT_FALSE(interrupt.stopped());
  monitor.stop = true;
  EXPECT_EQ(interrupt.poll(), FitCommand::kStopAndSave);
  EXPECT_TRUE(interrupt.stopped());
}

TEST(RunInterrupt, WithoutACallerTheOperatorsKeysDecide) {
  auto state = std::make_unique<KernelState>();
  FitState fit;
  RecordingConsole console;
  RunInterrupt interrupt(console, nullptr, *state, fit);
  EXPECT_EQ(interrupt.poll(), FitCommand::kContinue);
  console.keys = {'S'};
  EXPECT_EQ(interrupt.poll(), FitCommand::kStopAndSave);
  console.keys = {'q'};
  EXPECT_EQ(interrupt.poll(), FitCommand::kQuit);
  EXPECT_FALSE(interrupt.stopped());
}

}  // namespace
}  // namespace talvor
