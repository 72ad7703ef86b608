#include "core/kernel_runner.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "core/current_folder.h"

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

const std::vector<std::string>& staleRunFiles() {
  static const std::vector<std::string> files{"t.con", "t.cov", "t.res", "t.tmp", "t.json", "t.lim"};
  return files;
}

KernelCall ordinaryRunCall(int seed, double noisePercent) {
  KernelCall call;
  call.seed = seed;
  call.noiseLevel = noisePercent;
  call.scanCount = 1;
  call.mode = 0;
  return call;
}

bool readKernelRunLog(const fs::path& folder, KernelRunOutcome& outcome) {
  if (!readWhole(folder / "error.txt", outcome.errors)) return false;
  outcome.output.clear();
  readWhole(folder / "output.txt", outcome.output);
  return true;
}

bool LibraryKernelRunner::prepare(const KernelFolders& folders, bool simulation,
                                  const std::vector<std::string>& stale) {
  std::error_code error;
  fs::copy_file(folders.kernel / (simulation ? "sim.tbl" : "nosim.tbl"), folders.kernel / "global.tbl",
                fs::copy_options::overwrite_existing, error);
  if (error) return false;
  for (const std::string& name : stale) fs::remove(folders.application / name, error);
  return true;
}

KernelRunOutcome LibraryKernelRunner::run(const KernelFolders& folders, KernelCall& call) {
  KernelRunOutcome outcome;
  std::string reason;
  if (!library_.load(folders.library.string(), reason)) {
    outcome.status = KernelRunStatus::kNotLoaded;
    outcome.message = reason;
    return outcome;
  }
  {
    const ScopedCurrentFolder current(folders.application);
    library_.run(call);
  }
  if (!readKernelRunLog(folders.application, outcome)) {
    outcome.status = KernelRunStatus::kLogMissing;
    outcome.message = "No error.txt in " + folders.application.string();
  }
  return outcome;
}

}  // namespace talvorgui
