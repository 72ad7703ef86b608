// Wall time of the heaviest job the kernel has: a rigorous confidence scan of two parameters of
// the sixteen-experiment project, ten grid values each, every one a full refit of the others.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "benchmark_project.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/run/confidence_dialogue.h"
#include "kernel/run/kernel_settings.h"
#include "kernel/run/model_evaluator.h"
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
    points = 0;
    talvor::ScanStep step = talvor::ScanStep::kRefit;
    while (step == talvor::ScanStep::kRefit) {
      run.run();
      step = talvor::RIGINTRecord(*state, fit, *scan, console);
      ++points;
    }
    evaluations = fit.evaluations;
  }
  bench.counters["grid_points"] = points;
  bench.counters["model_evaluations"] = evaluations;
}
BENCHMARK(BM_ConfidenceScanTwoParametersTwentyPoints)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
