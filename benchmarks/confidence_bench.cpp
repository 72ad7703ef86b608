// Wall time of the heaviest job the kernel has: a rigorous confidence scan of two parameters of
// the sixteen-experiment project, ten grid values each, every one a full refit of the others.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "benchmark_project.h"
#include "kernel/base/kernel_settings.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/run/confidence_dialogue.h"
#include "kernel/run/model_evaluator.h"
#include "kernel/run/parallel_scan.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace {

void BM_ConfidenceScanTwoParametersTwentyPoints(benchmark::State& bench) {
  talvor::testing::TempDir dir;
  talvor::bench::writeBenchmarkProject(dir.path());
  // The shared binding free energy and bound signal, ten values each around the truth.
  talvor::RunRequest request;
  request.library = true;
  request.mode = 1;
  request.scanCount = 2;
  request.scanLogic[1] = 1;
  request.scanRange[1] = {6.8, 7.19, 0.04};
  request.scanLogic[2] = 2;
  request.scanRange[2] = {1.5, 1.69, 0.02};
  double evaluations = 0, points = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    talvor::bench::BenchmarkFit run;
    run.run();
    auto& [console, state, fit, evaluator] = run;  // names the scan calls use
    auto scan = std::make_unique<talvor::ConfidenceScan>();
    fit.evaluations = 0;
    bench.ResumeTiming();
    if (!talvor::RIGINTInput(*state, fit, *scan, "t.con", "t.cov", console, request)) {
      bench.SkipWithError("the scan was refused");
      break;
    }
    // One refit at a time, on the caller's thread.
    talvor::ScanProfiles profiles;
    if (talvor::runConfidenceScan(*state, fit, *scan, profiles, console, nullptr, 1) != talvor::ScanRunEnd::kComplete) {
      bench.SkipWithError("the scan did not complete");
      break;
    }
    points = 0;
    for (const auto& profile : profiles.profiles) points += static_cast<double>(profile.points.size());
    evaluations = fit.evaluations;
  }
  bench.counters["grid_points"] = points;
  bench.counters["model_evaluations"] = evaluations;
}
BENCHMARK(BM_ConfidenceScanTwoParametersTwentyPoints)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Twenty intervals of twenty grid values each (400 refits) on the sixteen-experiment project:
// the shared energy and signal twice each (two ranges) and the sixteen free baselines, on the
// number of worker threads given (0: one per core).
void BM_ConfidenceScanTwentyByTwenty(benchmark::State& bench) {
  talvor::testing::TempDir dir;
  talvor::bench::writeBenchmarkProject(dir.path());
  talvor::RunRequest request;
  request.library = true;
  request.mode = 1;
  request.scanCount = 20;
  request.scanLogic[1] = 1;
  request.scanRange[1] = {6.9, 7.095, 0.01};
  request.scanLogic[2] = 2;
  request.scanRange[2] = {1.5, 1.5975, 0.005};
  request.scanLogic[3] = 1;
  request.scanRange[3] = {6.95, 7.0475, 0.005};
  request.scanLogic[4] = 2;
  request.scanRange[4] = {1.55, 1.6475, 0.005};
  for (int i = 5; i <= 20; ++i) {
    request.scanLogic[i] = 3 + 2 * (i - 5);  // the free baseline of experiment i - 4
    request.scanRange[i] = {0.95, 1.0475, 0.005};
  }
  const int workers = bench.range(0) == 0 ? talvor::workerThreads() : static_cast<int>(bench.range(0));
  double evaluations = 0, points = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    talvor::bench::BenchmarkFit run;
    run.run();
    auto scan = std::make_unique<talvor::ConfidenceScan>();
    talvor::ScanProfiles profiles;
    bench.ResumeTiming();
    if (!talvor::RIGINTInput(*run.state, run.fit, *scan, "t.con", "t.cov", run.console, request)) {
      bench.SkipWithError("the scan was refused");
      break;
    }
    if (talvor::runConfidenceScan(*run.state, run.fit, *scan, profiles, run.console, nullptr, workers) !=
        talvor::ScanRunEnd::kComplete) {
      bench.SkipWithError("the scan did not complete");
      break;
    }
    points = 0;
    for (const auto& profile : profiles.profiles) points += static_cast<double>(profile.points.size());
    evaluations = run.fit.evaluations;
  }
  bench.counters["workers"] = workers;
  bench.counters["grid_points"] = points;
  bench.counters["model_evaluations"] = evaluations;
}
BENCHMARK(BM_ConfidenceScanTwentyByTwenty)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

}  // namespace
