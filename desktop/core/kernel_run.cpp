/*
 * Helpers around one kernel call: before it, they pick the settings table and clear old results;
 * they build an ordinary run's arguments; after it, they read the logs.
 */
#include "core/kernel_run.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace talvorgui {

namespace fs = std::filesystem;

namespace {

bool readWhole(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  text = content.str();
  return true;
}

}  // namespace

bool prepareKernelRun(const fs::path& applicationFolder, const fs::path& kernelFolder, bool simulation) {
  std::error_code error;
  fs::copy_file(kernelFolder / (simulation ? "sim.tbl" : "nosim.tbl"), kernelFolder / "global.tbl",
                fs::copy_options::overwrite_existing, error);
  if (error) return false;
  // A failed removal is not reported; only the table copy decides the result.
  for (const char* name : {"t.con", "t.cov", "t.res", "t.tmp"}) fs::remove(applicationFolder / name, error);
  return true;
}

KernelCall ordinaryRunCall(int seed, double noisePercent) {
  KernelCall call;
  call.seed = seed;
  call.noiseLevel = noisePercent;
  call.scanCount = 1;
  call.mode = 0;
  return call;
}

bool readKernelRunLog(const fs::path& applicationFolder, KernelRunLog& log) {
  // error.txt alone decides success; output.txt is optional and left empty when it is absent.
  if (!readWhole(applicationFolder / "error.txt", log.errors)) return false;
  log.output.clear();
  readWhole(applicationFolder / "output.txt", log.output);
  return true;
}

}  // namespace talvorgui
