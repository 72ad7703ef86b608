#pragma once
// The switches and constants of global.tbl, read once per run and never changed during it, and
// the reader of the table; every layer reads the record.

#include <cstdint>

namespace talvor {

struct KernelSettings {
  // LOGICAL section, in file order.
  bool debugEcho = false;
  bool performTrace = false;
  bool performSimulation = false;
  bool forwardDifference = false;
  bool frequencyWeighting = false;
  bool automaticMode = false;
  bool printIntermediate = false;
  bool graphDerivatives = false;
  bool windowGraphics = false;
  bool intensityWeighting = false;

  // PARAMETER section, in file order.
  float stdDevPhase = 0.0f;
  float stdDevModulation = 0.0f;
  float svdThreshold = 0.0f;
  float initialFlamde = 0.0f;
  int16_t maxIterations = 0;
  float smallestChange = 0.0f;
  float derivativeEpsilon = 0.0f;
  float integrationTolerancePhase = 0.0f;
  float integrationToleranceModulation = 0.0f;
  int32_t maxTotalIterations = 0;
  float gaussianLimits = 0.0f;
  float lorentzianLimits = 0.0f;
  float gammaLimits = 0.0f;
  float timeDomainTolerance = 0.0f;
};

class Console;

// Reads `path` (global.tbl in the current directory) into `settings`, echoing under debug echo.
// Returns false after printing the terminating message when the file cannot be opened or read;
// the run must then end without a pause.
bool readSettings(const char* path, KernelSettings& settings, Console& console);

}  // namespace talvor
