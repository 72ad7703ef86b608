// The confidence scan on worker threads: the same files, console text and levels as on one
// thread, and the defects a scan's arguments can carry, each in a fixture named for it.

#include "kernel/run/parallel_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/kernel_settings.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/model/equilibrium_model.h"
#include "kernel/run/confidence_dialogue.h"
#include "kernel/run/model_evaluator.h"
#include "kernel/run/run_sequence.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

struct ScanRun {
  std::string confidence;
  std::string covariance;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  std::vector<double> levels = std::vector<double>(2 * kLevelRows, 0.0);
  ScanRunEnd end = ScanRunEnd::kFatal;
};

// Fits the example, then scans it on `workers` threads with the library's answers.
ScanRun scanOn(const std::string& example, const RunRequest& request, int workers) {
  TempDir dir;
  dir.copyExample(example, "nosim.tbl");
  RecordingConsole console;
  auto state = std::make_unique<KernelState>();
  EXPECT_TRUE(readSettings("global.tbl", state->settings, console));
  EXPECT_EQ(readAnswerFile(*state, console), ReadResult::kOk);
  for (int e = 1; e <= state->experimentCount; ++e) EXPECT_TRUE(PrepareExperiment(*state, e, console));
  FitState fit;
  fit.flamde = state->settings.initialFlamde;
  EquilibriumEvaluator evaluator(*state, console);
  EXPECT_TRUE(Fit(*state, fit, evaluator, console).usable());
  auto scan = std::make_unique<ConfidenceScan>();
  ScanProfiles profiles;
  ScanRun run;
  console.lines.clear();
  EXPECT_TRUE(RIGINTInput(*state, fit, *scan, "t.con", "t.cov", console, request));
  fillLevels(*scan, state->experimentCount, run.levels.data());
  run.end = runConfidenceScan(*state, fit, *scan, profiles, console, nullptr, workers);
  run.confidence = dir.read("t.con");
  run.covariance = dir.read("t.cov");
  run.lines = console.lines;
  run.errors = console.errors;
  return run;
}

RunRequest twoParameterScan() {
  RunRequest request;
  request.library = true;
  request.mode = 1;
  request.scanCount = 2;
  request.scanLogic[1] = 1;
  request.scanRange[1] = {6.96, 7.03, 0.01};
  request.scanLogic[2] = 2;
  request.scanRange[2] = {1.592, 1.6075, 0.0025};
  return request;
}

TEST(ParallelScan, ThreadsGiveTheSameFilesLinesAndLevelsAsOneThread) {
  const ScanRun one = scanOn("two-titrations", twoParameterScan(), 1);
  ASSERT_EQ(one.end, ScanRunEnd::kComplete);
  int points = 0;
  for (size_t at = 0; (at = one.confidence.find("deltaG", at)) != std::string::npos; ++at) ++points;
  EXPECT_GE(points, 7) << one.confidence;  // 6.96 .. 7.03 by 0.01, below the upper bound
  EXPECT_TRUE(one.errors.empty());
  // More workers than grid values of an interval, and than cores.
  for (int workers : {2, 5}) {
    SCOPED_TRACE(workers);
    const ScanRun many = scanOn("two-titrations", twoParameterScan(), workers);
    EXPECT_EQ(many.end, ScanRunEnd::kComplete);
    EXPECT_EQ(many.confidence, one.confidence);
    EXPECT_EQ(many.covariance, one.covariance);
    EXPECT_EQ(many.lines, one.lines);
    EXPECT_EQ(many.levels, one.levels);
  }
}

// A stop requested by the caller ends the refits under way as S does, closes the block with its
// dashes and runs no further grid value.
TEST(ParallelScan, StopEndsTheScanWithItsBlockClosed) {
  struct StopAfter : IterationCallback {
    int polls = 0;
    FitCommand poll() override { return ++polls > 3 ? FitCommand::kStopAndSave : FitCommand::kContinue; }
  };
  for (int workers : {1, 2}) {
    SCOPED_TRACE(workers);
    TempDir dir;
    dir.copyExample("two-titrations", "nosim.tbl");
    RecordingConsole console;
    auto state = std::make_unique<KernelState>();
    readSettings("global.tbl", state->settings, console);
    readAnswerFile(*state, console);
    for (int e = 1; e <= state->experimentCount; ++e) PrepareExperiment(*state, e, console);
    FitState fit;
    fit.flamde = state->settings.initialFlamde;
    EquilibriumEvaluator evaluator(*state, console);
    Fit(*state, fit, evaluator, console);
    auto scan = std::make_unique<ConfidenceScan>();
    ScanProfiles profiles;
    ASSERT_TRUE(RIGINTInput(*state, fit, *scan, "t.con", "t.cov", console, twoParameterScan()));
    StopAfter stop;
    EXPECT_EQ(runConfidenceScan(*state, fit, *scan, profiles, console, &stop, workers), ScanRunEnd::kStopped);
    const std::string con = dir.read("t.con");
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.substr(con.size() - 48), std::string(47, '-') + "\n");
    EXPECT_EQ(con.find("Xval"), std::string::npos) << "the second interval was started";
    EXPECT_TRUE(console.saw("Confidence interval analysis stopped on request."));
  }
}

// Console scans of the dimer example whose arguments carry one defect each. Every run ends; a
// scan that was refused, or that left grid values out, says why; the previous scan's files are
// gone; error lines appear only where the scan could not run.
TEST(ParallelScan, DefectiveScanArgumentsAreReportedAndTheRunEnds) {
  struct Case {
    const char* fixture;
    const char* message;
    bool scanRuns;
  };
  const Case cases[] = {
      {"scan-step-below-float-spacing", "is below the float spacing of the values from", false},
      {"scan-upper-bound-beyond-float-range", "The bounds and the delta increment must be finite numbers.", false},
      {"scan-grid-value-below-bound", "is outside its bounds: left out of the scan.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    dir.copyExample("dimer-titration", "nosim.tbl");
    dir.write("t.con", " an old scan's point\n");
    dir.write("t.cov", " an old scan's vector\n");
    RecordingConsole console;
    std::ifstream answers(std::string(TALVOR_FIXTURE_DIR) + "/scan/" + c.fixture + ".answers");
    for (std::string line; std::getline(answers, line);) console.input.push_back(line);
    RunSequence(console, RunRequest{});
    EXPECT_TRUE(console.saw(c.message));
    EXPECT_EQ(dir.read("t.con").find("old scan"), std::string::npos);
    EXPECT_EQ(dir.read("t.cov").find("old scan"), std::string::npos);
    if (c.scanRuns) {
      EXPECT_TRUE(console.saw("Confidence interval analysis complete."));
      EXPECT_TRUE(console.errors.empty()) << console.errors.front();
      // -0.5 is left out; 1.5, 3.5 and 5.5 are refitted and recorded.
      const std::string con = dir.read("t.con");
      EXPECT_EQ(con.find("-0.5"), std::string::npos) << con;
      int points = 0;
      for (size_t at = 0; (at = con.find("deltaG", at)) != std::string::npos; ++at) ++points;
      EXPECT_EQ(points, 3) << con;
    } else {
      EXPECT_FALSE(console.saw("RIGOROUS ERROR ANALYSIS IN PROGRESS..."));
    }
  }
}

}  // namespace
}  // namespace talvor
