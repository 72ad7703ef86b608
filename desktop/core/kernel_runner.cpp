/*
 * Implements the library-backed runner. prepare copies the settings table and removes stale
 * results. run loads the library, installs a progress bridge, calls the kernel with the
 * application folder current, then gathers the library's status and the logs into an outcome.
 * Progress arrives through a static callback that takes the handler under a mutex, so
 * setProgressHandler can swap the handler from another thread while a call runs.
 */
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
  // A function-local static, built on first use and shared by every caller.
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
  // A folder of that name opens as a stream too, and reads as empty: a clean run it is not.
  std::error_code error;
  if (!fs::is_regular_file(folder / "error.txt", error)) return false;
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
  // Returning here means nothing is deleted when the table cannot be copied.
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
  // this is handed back to reportProgress as the user pointer; it is cleared after the call so the
  // library keeps no pointer to the runner.
  library_.setProgress(&LibraryKernelRunner::reportProgress, this);
  {
    // The scope closes right after the call, so the previous current folder is back before the
    // logs are read by full path.
    const ScopedCurrentFolder current(folders.application);
    library_.run(call);
  }
  library_.setProgress(nullptr, nullptr);
  int32_t status = TALVORG_STATUS_OK;
  std::string text;
  // Without a status routine, kernelStatus stays OK and stopped() is false.
  const bool told = library_.lastStatus(status, text);
  if (told) outcome.kernelStatus = status;
  if (!readKernelRunLog(folders.application, outcome)) {
    outcome.status = KernelRunStatus::kLogMissing;
    outcome.message = "No error.txt in " + folders.application.string();
    // A folder that took no files: the library still knows what went wrong.
    if (told && status != TALVORG_STATUS_OK && !text.empty()) outcome.message = text;
  }
  return outcome;
}

bool LibraryKernelRunner::compare(const KernelFolders& folders, const std::vector<std::string>& paths,
                                  std::string& text, int& code) {
  // A failed load leaves the loader's reason in text.
  if (!library_.load(folders.library.string(), text)) return false;
  if (library_.compare(paths, text, code)) return true;
  text = "The kernel library " + folders.library.string() + " cannot compare fits.";
  return false;
}

void LibraryKernelRunner::setProgressHandler(ProgressHandler handler) {
  const std::lock_guard<std::mutex> lock(handlerMutex_);
  handler_ = std::move(handler);
}

bool LibraryKernelRunner::cancel() { return library_.cancel(); }

// Runs on the kernel's calling thread; a null report or an empty handler is dropped.
void LibraryKernelRunner::reportProgress(const TalvorgProgress* progress, void* runner) {
  auto* self = static_cast<LibraryKernelRunner*>(runner);
  const std::lock_guard<std::mutex> lock(self->handlerMutex_);
  if (!self->handler_ || progress == nullptr) return;
  self->handler_({progress->iteration, progress->chi_square, progress->scan_parameter, progress->scan_point,
                  progress->scan_points, progress->refit, progress->refits});
}

}  // namespace talvorgui
