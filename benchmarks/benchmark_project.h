/*
 * Writes a complete fitting project into a folder and reads it back as a fit ready to run.
 * writeBenchmarkProject writes the model file bm.ans, one data file per experiment, and the answer
 * file t.ans that lists each experiment's parameters and ground state. It also copies a settings
 * table to global.tbl. BenchmarkFit opens global.tbl and the answer file by relative name, so the
 * folder written must be the current one when it is built. run() then fits the whole project once.
 */
#pragma once
// The benchmark project: sixteen ligand titrations of 50 points each into different protein
// concentrations, fitted globally (one binding free energy and one bound signal shared, a free
// baseline per experiment). The data follow the exact 1:1 binding quadratic.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kernel/base/kernel_settings.h"
#include "kernel/fit/fit_engine.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/model/kernel_data.h"
#include "kernel/run/model_evaluator.h"
#include "support/recording_console.h"

namespace talvor::bench {

constexpr int kExperiments = 16;
constexpr int kPoints = 50;

inline void writeBenchmarkProject(const std::filesystem::path& dir) {
  const double temperature = 291.0, deltaG = 7.0, bound = 1.6, free = 1.0;
  // With these values the exponent is about 12.1, so k is about 1.8e5 and 1/k about 5.5e-6, close
  // to the micromolar concentrations used below.
  const double k = std::exp(deltaG * 503.2206 / temperature);
  std::ofstream model(dir / "bm.ans");
  model << "Number of Free Energy Equations:1\nNumber of Possible Species:3\nNumber of Elements:2\n"
           "Concentration Scaler(3=mM,6=uM,9=nM):6\nSolver:EQS\n"
        << std::string(75, '*') << "\n"
        << std::string(16, ' ') << "01(01.00)(01.00)(00.00)(01.00)\n"
        << std::string(16, ' ') << "02(01.00)(00.00)(00.00)(01.00)\n"
        << std::string(16, ' ') << "03(00.00)(01.00)(00.00)(01.00)\n"
        << std::string(75, '*') << "\n";
  for (int i = 1; i <= 3; ++i) model << std::string(16, ' ') << "0" << i << "(0.00)(0.00)(0.00)\n";
  model << std::string(75, '*') << "\n";
  for (int i = 1; i <= 3; ++i) model << std::string(16, ' ') << "0" << i << "(1.00)\n";

  std::ofstream answer(dir / "t.ans");
  answer << " Total number of experiments = " << kExperiments << "\n";
  char line[160];
  // Logic numbers 1 and 2 are repeated in every experiment, so the energy and bound signal are
  // shared. Each experiment then takes two new numbers, so experiment e uses 2e+1 and 2e+2, for
  // example 33 and 34 for experiment 16.
  int nextLogic = 3;
  std::string grstate;
  for (int e = 1; e <= kExperiments; ++e) {
    // This gives protein from 0.5 for experiment 1 up to 8.0 for experiment 16.
    const double protein = 0.5 * e;
    const std::string name = "b" + std::to_string(e) + ".dat";
    std::ofstream data(dir / name);
    for (int i = 1; i <= kPoints; ++i) {
      const double l = 0.4 * i * 1e-6, p = protein * 1e-6, b = p + l + 1 / k;
      // This is the smaller root of the binding quadratic. For experiment 1 at i = 1 (p = 5e-7, l
      // = 4e-7) it gives a bound fraction of about 0.06, so the signal written is about 1.04.
      const double fb = (b - std::sqrt(b * b - 4 * p * l)) / 2 / p;
      std::snprintf(line, sizeof line, "%.6g %.7f 0.01\n", 0.4 * i, fb * bound + (1 - fb) * free);
      data << line;
    }
    answer << " Data type:TIMEGS\n Filename:" << name
           << "\n -------parameter type-  P  L   ---logic #---  ---initial value---\n";
    std::snprintf(line, sizeof line, "      bm.ans deltaG                 01  01       6.0\n");
    answer << line;
    std::snprintf(line, sizeof line, "      bm.ans Xval                   02  02       1.3\n");
    answer << line;
    std::snprintf(line, sizeof line, "      bm.ans Xval                   %02d  %02d       0.9\n", nextLogic,
                  nextLogic);
    answer << line;
    ++nextLogic;
    std::snprintf(line, sizeof line, "      bm.ans Xval   fix             %02d  %02d       1.0\n", nextLogic,
                  nextLogic);
    answer << line;
    ++nextLogic;
    answer << " " << std::string(65, '-') << "\n";
    // With %011.6f, a protein of 0.5 is written as 0000.500000. The lines are collected and
    // written only after every experiment block.
    std::snprintf(line, sizeof line,
                  " obspr 00 00 lig1  %011.6f 0000.000000 0000.000000 0000.000000 0000.000000\n 291.00\n", protein);
    grstate += line;
  }
  answer << " grstate parameters follow:\n" << grstate;
  // Any earlier global.tbl is replaced, and TALVOR_SOURCE_DIR must be defined when this is built.
  std::filesystem::copy_file(std::filesystem::path(TALVOR_SOURCE_DIR) / "examples/settings/nosim.tbl",
                             dir / "global.tbl", std::filesystem::copy_options::overwrite_existing);
}

// The project written into the current directory, read and ready to fit.
struct BenchmarkFit {
  testing::RecordingConsole console;
  std::unique_ptr<KernelState> state = std::make_unique<KernelState>();
  FitState fit;
  // Members are destroyed in reverse order, so the evaluator goes before the state and console it
  // was built from.
  std::unique_ptr<EquilibriumEvaluator> evaluator;

  // The settings are read before the answer file, and flamde is taken from them. The evaluator is
  // built last, from the state that has been read.
  BenchmarkFit() {
    readSettings("global.tbl", state->settings, console);
    readAnswerFile(*state, console);
    fit.flamde = state->settings.initialFlamde;
    evaluator = std::make_unique<EquilibriumEvaluator>(*state, console);
  }
  // The benchmarks read their counts from fit after this call.
  FitEnd run() { return Fit(*state, fit, *evaluator, console).end; }
};

}  // namespace talvor::bench
