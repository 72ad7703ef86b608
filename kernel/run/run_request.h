#pragma once
// What the caller of a run asks for beyond the settings table. The console program passes the
// defaults and answers every question on the keyboard; the library entry fills it from its eight
// arguments, so that a run inside the desktop program never waits for input.

#include <array>
#include <cstdint>
#include <string>

#include "kernel/fit/confidence_scan.h"
#include "kernel/run/run_monitor.h"

namespace talvor {

constexpr int kLevelRows = 100;  // experiment rows of the library's level array

enum class MonteCarloMethod { kParametric, kResiduals };

// After the fit, refits of synthetic data sets; samples 0: none.
struct MonteCarloRequest {
  int samples = 0;
  int32_t seed = 1;
  MonteCarloMethod method = MonteCarloMethod::kParametric;
};

// After the fit, fits from starts spread over the parameter space; starts 0: none.
struct MultistartRequest {
  int starts = 0;
  int32_t seed = 1;
};

struct RunRequest {
  bool library = false;                                     // library entry: no batch, never waits, answers from below
  int32_t seed = 0;                                         // simulation: 0 = no noise; else noise on with this seed
  double noiseLevel = 0.0;                                  // simulation noise level ("Enter percent noise desired: ")
  int32_t mode = 0;                                         // 0 ordinary run, 1 confidence scan
  int32_t scanCount = 0;                                    // N
  std::array<int32_t, kMaxScanParameters + 1> scanLogic{};  // 1-based logic numbers
  std::array<int32_t, kMaxScanParameters + 1> scanField{};  // descriptor numbers; <= 0: the logic number
  std::array<std::array<double, 3>, kMaxScanParameters + 1> scanRange{};  // 1-based: lo, hi, step
  // Output of a confidence scan: kLevelRows x 2, column-major, element (e, c) at
  // (e - 1) + kLevelRows * (c - 1); column 1 for confidence 0.67, column 2 for 0.9772. May be null.
  double* levels = nullptr;
  // The library's caller, told of progress and asked between experiments whether to stop. May be
  // null.
  RunMonitor* monitor = nullptr;
  // The folder the run works on; empty: the process's current folder.
  std::string folder;
  // Beyond the plain fit; either one answers the confidence question "f".
  MonteCarloRequest monteCarlo;
  MultistartRequest multistart;
};

}  // namespace talvor
