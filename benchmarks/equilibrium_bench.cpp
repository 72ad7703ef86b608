// Cost of the equilibrium model in the fit's inner loop: one speciation solve, and one evaluation
// of a 50-point ligand titration, for a protein P and ligand L forming PL, PL2 and P2L.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "kernel/model/equilibrium_model.h"
#include "kernel/model/speciation_solver.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

class SilentConsole : public Console {
 public:
  void line(std::string_view) override {}
  void errorLine(std::string_view text) override { std::fprintf(stderr, "%.*s\n", int(text.size()), text.data()); }
  bool readLine(std::string&) override { return false; }
  bool keyPressed() override { return false; }
  char readKey() override { return 0; }
  void pause() override {}
};

constexpr float kTemperature = 298.15f;
// Stability constants 1e6, 1e11 and 1e11 per molar squared for PL, PL2 and P2L.
constexpr float kEnergies[] = {0.0f, 8.185f, 15.0f, 15.0f};
constexpr float kCoefficients[][3] = {{}, {1, 1, 0}, {1, 2, 0}, {2, 1, 0}, {1, 0, 0}, {0, 1, 0}};

SpeciationProblem benchmarkProblem() {
  SpeciationProblem problem;
  problem.species = 5;
  problem.elements = 2;
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 2; ++j) problem.coefficient[i][j] = kCoefficients[i][j - 1];
  for (int i = 1; i <= 3; ++i) problem.potential[i] = -kEnergies[i] * 503.2206f / kTemperature;
  problem.start[4] = 1e-6f;
  problem.start[5] = 2e-6f;
  return problem;
}

// Cold: the RAND search alone, as every point was solved before warm starts.
void BM_SpeciationSolveCold(benchmark::State& state) {
  const SpeciationProblem problem = benchmarkProblem();
  std::array<float, kMaxSpecies + 1> amount{};
  for (auto _ : state) {
    solveSpeciation(problem, amount);
    benchmark::DoNotOptimize(amount);
  }
}
BENCHMARK(BM_SpeciationSolveCold);

// Warm: from the solution at stability constants 1 % different, as between a fit's derivative
// columns (the start is restored before every solve, so each one does the same work).
void BM_SpeciationSolveWarm(benchmark::State& state) {
  SpeciationProblem problem = benchmarkProblem();
  std::array<float, kMaxSpecies + 1> amount{};
  SpeciationStart nearby;
  for (int i = 1; i <= 3; ++i) problem.potential[i] -= 0.01f;
  solveSpeciation(problem, amount, nearby);
  for (int i = 1; i <= 3; ++i) problem.potential[i] += 0.01f;
  for (auto _ : state) {
    SpeciationStart start = nearby;
    solveSpeciation(problem, amount, start);
    benchmark::DoNotOptimize(amount);
  }
}
BENCHMARK(BM_SpeciationSolveWarm);

std::string modelText() {
  const std::string stars(75, '*');
  std::string text =
      "Number of Free Energy Equations:3\nNumber of Possible Species:5\nNumber of Elements:2\n"
      "Concentration Scaler(3=mM,6=uM,9=nM):6\nSolver:EQS\n" +
      stars + "\n";
  char buf[80];
  for (int i = 1; i <= 5; ++i) {
    std::snprintf(buf, sizeof buf, "%16s%02d(%05.2f)(%05.2f)(00.00)(01.00)\n", "", i, double(kCoefficients[i][0]),
                  double(kCoefficients[i][1]));
    text += buf;
  }
  text += stars + "\n";
  for (int i = 1; i <= 5; ++i) {
    std::snprintf(buf, sizeof buf, "%16s%02d(0.00)(0.00)(0.00)\n", "", i);
    text += buf;
  }
  text += stars + "\n";
  for (int i = 1; i <= 5; ++i) {
    std::snprintf(buf, sizeof buf, "%16s%02d(1.00)\n", "", i);
    text += buf;
  }
  return text;
}

void BM_EvaluateExperiment50Points(benchmark::State& state) {
  testing::TempDir dir;
  dir.write("tm.ans", modelText());

  KernelState kernel;
  std::array<float, kMaxParameters + 1> p{};
  ExperimentRecord& e = kernel.experiment[1];
  e.dataType = "TIMEGS";
  e.timeDomainIndex = 1;
  e.ground.observable = "obspr";
  e.ground.experimentType = "lig1 ";
  e.ground.total = {0.0f, 1.0f, 0.0f, 0.0f};
  e.ground.temperature = kTemperature;
  const char* kinds[] = {"", "deltaG", "deltaG", "deltaG", "Xval", "Xval", "Xval", "Xval", "Xval"};
  const float values[] = {0.0f, kEnergies[1], kEnergies[2], kEnergies[3], 2.0f, 2.5f, 3.0f, 1.0f, 0.0f};
  for (int j = 1; j <= 8; ++j) {
    char text[40];
    std::snprintf(text, sizeof text, "%11s %-7s%-11s", "tm.ans", kinds[j], "");
    e.slots[j] = {j, j};
    kernel.parameters.descriptor[j] = text;
    p[j] = values[j];
  }
  kernel.parameters.count = 8;
  CurveData& curve = kernel.curve[1];
  curve.lastPoint = kMaxPoints;
  for (int i = 1; i <= kMaxPoints; ++i) curve.points[i].x = 0.1f * static_cast<float>(i);

  SilentConsole console;
  EvaluationResult out;
  // Warm, as inside a fit: every point starts from its solution of the previous evaluation.
  auto cache = std::make_unique<EvaluationCache>();
  for (auto _ : state) {
    if (!EvaluateExperiment(kernel, 1, p, out, console, cache.get())) {
      state.SkipWithError("evaluation failed");
      break;
    }
    benchmark::DoNotOptimize(out);
  }
  state.counters["per_point"] =
      benchmark::Counter(kMaxPoints, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EvaluateExperiment50Points);

}  // namespace
}  // namespace talvor
