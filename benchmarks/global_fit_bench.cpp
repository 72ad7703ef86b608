// Wall time and model evaluations of a full global fit of the sixteen-experiment project, and of
// the fit summary's covariance at its end.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "benchmark_project.h"
#include "kernel/base/kernel_settings.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/fit/parameter_covariance.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/run/model_evaluator.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace {

// The BenchmarkFit is built while the timer is paused, so reading the files and settings is left
// out and only the fit is timed.
void BM_GlobalFitSixteenExperiments(benchmark::State& bench) {
  talvor::testing::TempDir dir;
  talvor::bench::writeBenchmarkProject(dir.path());
  double evaluations = 0, iterations = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    talvor::bench::BenchmarkFit run;
    bench.ResumeTiming();
    run.run();
    // The counters keep the last iteration's counts, not a total or an average.
    evaluations = run.fit.evaluations;
    iterations = run.fit.iteration;
  }
  bench.counters["model_evaluations"] = evaluations;
  bench.counters["iterations"] = iterations;
}
BENCHMARK(BM_GlobalFitSixteenExperiments)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SummaryCovarianceSixteenExperiments(benchmark::State& bench) {
  talvor::testing::TempDir dir;
  talvor::bench::writeBenchmarkProject(dir.path());
  // The fit runs once, untimed, outside the loop. Each iteration then recomputes the covariance at
  // that fitted state.
  talvor::bench::BenchmarkFit run;
  run.run();
  talvor::ParameterCovariance covariance;
  for (auto _ : bench) {
    // A false return ends the benchmark with an error rather than timing an incomplete
    // computation.
    if (!talvor::computeParameterCovariance(*run.state, 0, *run.evaluator, run.console, covariance)) {
      bench.SkipWithError("the covariance was stopped");
      break;
    }
  }
}
BENCHMARK(BM_SummaryCovarianceSixteenExperiments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
