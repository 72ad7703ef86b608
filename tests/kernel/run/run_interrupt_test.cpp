/*
 * Drives RunInterrupt through poll() and evaluated() and checks the progress reports and
 * FitCommand values it gives. RunInterrupt is built over a console, an optional RunMonitor, a
 * KernelState and a FitState whose iteration and chi-square it reads. With a monitor, reports go
 * to that monitor and its stop request ends the run with a save. With no monitor, keys queued on
 * the console decide.
 */
#include "kernel/run/run_interrupt.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "support/recording_console.h"

namespace talvor {
namespace {

using testing::RecordingConsole;

// Keeps every report in arrival order so the test can count them, and answers stopRequested() from
// a flag the test sets.
struct RecordingMonitor : RunMonitor {
  std::vector<RunProgress> reports;
  bool stop = false;
  void progress(const RunProgress& p) override { reports.push_back(p); }
  bool stopRequested() override { return stop; }
};

// In a fit the report comes once an iteration's chi-square is known; in a scan whenever the grid
// value being recorded moves. A caller's stop acts as S.
TEST(RunInterrupt, ReportsProgressWhenItMovesAndStopsAsS) {
  auto state = std::make_unique<KernelState>();
  FitState fit;
  RecordingConsole console;
  RecordingMonitor monitor;
  RunInterrupt interrupt(console, &monitor, *state, fit);
  fit.iteration = 1;
  fit.chiSquare = 0.0f;
  EXPECT_EQ(interrupt.poll(), FitCommand::kContinue);  // inside the first pass: nothing known yet
  EXPECT_TRUE(monitor.reports.empty());
  fit.chiSquare = 4.0f;
  interrupt.evaluated();
  interrupt.evaluated();  // nothing moved: no second report
  fit.iteration = 2;
  fit.chiSquare = 3.0f;
  interrupt.evaluated();
  // There are two reports, one for iteration 1 at chi-square 4 and one for iteration 2 at 3; the
  // repeated evaluated() call, with nothing changed, added none.
  ASSERT_EQ(monitor.reports.size(), 2u);
  EXPECT_EQ(monitor.reports[0].chiSquare, 4.0f);
  EXPECT_EQ(monitor.reports[1].iteration, 2);
  EXPECT_EQ(monitor.reports[1].chiSquare, 3.0f);
  EXPECT_EQ(monitor.reports[1].scanParameter, 0);

  ConfidenceScan scan;
  scan.count = 2;
  // From here poll() also reports the scan's position; each of the three steps below moves the
  // parameter or the point, so each adds one report, giving 2 + 3 = 5.
  interrupt.followScan(&scan);
  for (auto [parameter, point, points] : {std::array{1, 1, 4}, std::array{1, 2, 4}, std::array{2, 1, 3}}) {
    scan.current = parameter;
    scan.point = point;
    scan.points = points;
    EXPECT_EQ(interrupt.poll(), FitCommand::kContinue);
    EXPECT_EQ(monitor.reports.back().scanParameter, parameter);
    EXPECT_EQ(monitor.reports.back().scanPoint, point);
    EXPECT_EQ(monitor.reports.back().scanPoints, points);
  }
  EXPECT_EQ(monitor.reports.size(), 5u);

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
  // After the S and q keys stopped() is still false, unlike after the monitor's stop in the test
  // above.
  console.keys = {'q'};
  EXPECT_EQ(interrupt.poll(), FitCommand::kQuit);
  EXPECT_FALSE(interrupt.stopped());
}

}  // namespace
}  // namespace talvor
