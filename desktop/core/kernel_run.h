#pragma once

#include <filesystem>
#include <string>

#include "core/kernel_library.h"

namespace talvorgui {

// The files around one kernel call: the settings table chosen before it, the earlier results
// removed so that none survives a failed run, and the log and error text read after it.

// Copies sim.tbl (simulation) or nosim.tbl over global.tbl in the kernel folder and deletes
// t.con, t.cov, t.res and t.tmp from the application folder. False when the table cannot be
// copied.
bool prepareKernelRun(const std::filesystem::path& applicationFolder, const std::filesystem::path& kernelFolder,
                      bool simulation);

// The eight arguments of an analysis (seed 0, no noise) or a simulation run.
KernelCall ordinaryRunCall(int seed, double noisePercent);

struct KernelRunLog {
  std::string errors;  // error.txt whole; empty after a clean run
  std::string output;  // output.txt
};

// Reads error.txt and output.txt of the application folder; false when error.txt is missing.
bool readKernelRunLog(const std::filesystem::path& applicationFolder, KernelRunLog& log);

}  // namespace talvorgui
