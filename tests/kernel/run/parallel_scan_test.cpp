// The confidence scan on worker threads: the same files, console text and levels as on one
// thread, and the defects a scan's arguments can carry, each in a fixture named for it.

#include "kernel/run/parallel_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/base/fixed_format.h"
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
  ParameterVector best{};
  float bestChiSquare = 0.0f;
  decltype(ParameterTable::descriptor) descriptor;
  int parameters = 0;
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
  const float bestChiSquare = fit.chiSquare;
  auto scan = std::make_unique<ConfidenceScan>();
  ScanProfiles profiles;
  ScanRun run;
  console.lines.clear();
  EXPECT_TRUE(RIGINTInput(*state, fit, *scan, "t.con", "t.cov", console, request));
  fillLevels(*scan, state->experimentCount, run.levels.data());
  run.end = runConfidenceScan(*state, fit, *scan, profiles, console, nullptr, workers);
  run.confidence = scan->confidence.str();
  run.covariance = scan->covariance.str();
  run.best = scan->best;
  run.bestChiSquare = bestChiSquare;
  run.descriptor = state->parameters.descriptor;
  run.parameters = state->parameters.count;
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

float number(const std::string& field) {
  const size_t a = field.find_first_not_of(' ');
  float v = 0.0f;
  EXPECT_TRUE(a != std::string::npos && parseFreeReal(field.substr(a, field.find_last_not_of(' ') - a + 1), v))
      << "[" << field << "]";
  return v;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Both files as the desktop program reads them: in the confidence file every grid value of each
// interval in order with its chi-square, which no refit with a parameter held brings below the
// best fit's, and dashes after each interval; in the covariance file the column names, dashes,
// then each refitted vector with the held parameter exactly at its grid value, and a closing
// line per interval.
TEST(ParallelScan, EveryGridValueIsRecordedInBothFilesInTheDesktopsColumns) {
  const RunRequest request = twoParameterScan();
  const ScanRun run = scanOn("two-titrations", request, 2);
  ASSERT_EQ(run.end, ScanRunEnd::kComplete);
  const auto con = linesOf(run.confidence);
  const auto cov = linesOf(run.covariance);
  const int n = run.parameters;
  const int vectorLines = (n + 4) / 5;
  size_t c = 0;
  size_t v = static_cast<size_t>(n) + 1;
  ASSERT_GT(cov.size(), v);
  for (int j = 1; j <= n; ++j)
    EXPECT_EQ(cov[static_cast<size_t>(j - 1)], " column " + formatI(j, 3) + " = " + run.descriptor[j].text());
  EXPECT_EQ(cov[static_cast<size_t>(n)], std::string(47, '-'));
  for (int i = 1; i <= request.scanCount; ++i) {
    ConfidenceInterval interval;
    interval.logic = request.scanLogic[i];
    interval.lower = static_cast<float>(request.scanRange[i][0]);
    interval.upper = static_cast<float>(request.scanRange[i][1]);
    interval.step = static_cast<float>(request.scanRange[i][2]);
    for (float grid : scanGrid(interval)) {
      ASSERT_LT(c, con.size());
      EXPECT_EQ(con[c].substr(1, 30), run.descriptor[interval.logic].text());
      // Seven significant digits in both files.
      EXPECT_NEAR(number(columns(con[c], 34, 48)), grid, 1e-6f * std::fabs(grid));
      EXPECT_GE(number(columns(con[c], 49, 63)), run.bestChiSquare * (1.0f - 1e-5f));
      ++c;
      ASSERT_LE(v + static_cast<size_t>(vectorLines), cov.size());
      const int at = interval.logic - 1;
      const int start = 1 + 13 * (at % 5);
      EXPECT_NEAR(number(columns(cov[v + static_cast<size_t>(at / 5)], start, start + 11)), grid,
                  1e-6f * std::fabs(grid));
      v += static_cast<size_t>(vectorLines);
    }
    ASSERT_LT(c, con.size());
    EXPECT_EQ(con[c++], std::string(47, '-'));
    ASSERT_LT(v, cov.size());
    EXPECT_EQ(cov[v++], " Confidence interval on parameter = " + run.descriptor[interval.logic].text());
  }
  EXPECT_EQ(c, con.size());
  EXPECT_EQ(v, cov.size());
}

// TALVOR_THREADS sets the workers when it is a whole number from 1; anything else leaves one per
// core.
TEST(ParallelScan, WorkerThreadsComeFromTheEnvironment) {
  unsetenv("TALVOR_THREADS");
  const int cores = workerThreads();
  EXPECT_GE(cores, 1);
  const std::pair<const char*, int> cases[] = {{"3", 3},       {"1", 1},      {"0", cores}, {"-2", cores},
                                               {"two", cores}, {"4x", cores}, {"", cores}};
  for (const auto& [setting, workers] : cases) {
    setenv("TALVOR_THREADS", setting, 1);
    EXPECT_EQ(workerThreads(), workers) << "\"" << setting << "\"";
  }
  unsetenv("TALVOR_THREADS");
}

// A stop requested by the caller ends the refits under way as S does, closes the block with its
// dashes, runs no further grid value and leaves its parameter's profile unfinished.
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
    const std::string con = scan->confidence.str();
    ASSERT_FALSE(con.empty());
    EXPECT_EQ(con.substr(con.size() - 48), std::string(47, '-') + "\n");
    EXPECT_EQ(con.find("Xval"), std::string::npos) << "the second interval was started";
    // The stopped interval's profile is kept, but not as a finished one.
    ASSERT_EQ(profiles.profiles.size(), 1u);
    EXPECT_FALSE(profiles.profiles[0].complete);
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
