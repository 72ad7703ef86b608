#pragma once
// The one way the desktop program runs the kernel library: prepare the kernel folder, load the
// library, call it in the application folder, put the previous current folder back, and read
// the run's log. Calculate and the covariance window both go through `KernelRunner`; widget
// tests hand them a fake one.

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/kernel_library.h"

namespace talvorgui {

// Where a run happens. The kernel reads and writes its files in the application folder; the
// settings table and the kernel's copies live in the kernel folder (normally the same).
struct KernelFolders {
  std::filesystem::path application;
  std::filesystem::path kernel;
  std::filesystem::path library;  // the library file, loaded by full path
};

// The files an ordinary run removes first, so that no result of an earlier run survives.
const std::vector<std::string>& staleRunFiles();

// The eight arguments of an analysis (seed 0, no noise) or a simulation run.
KernelCall ordinaryRunCall(int seed, double noisePercent);

enum class KernelRunStatus {
  kDone,        // the library returned; the log was read
  kNotLoaded,   // the library could not be loaded; `message` holds the loader's reason
  kLogMissing,  // the library returned but left no error.txt
};

struct KernelRunOutcome {
  KernelRunStatus status = KernelRunStatus::kDone;
  std::string message;  // why a run did not finish; empty when done
  std::string errors;   // error.txt whole; empty after a clean run
  std::string output;   // output.txt
  // The library's own account of how the call ended (TALVORG_STATUS_*): a fit or scan stopped on
  // request ends as TALVORG_STATUS_STOPPED, one that ran to its end does not, whatever was
  // pressed meanwhile.
  int32_t kernelStatus = TALVORG_STATUS_OK;
  bool done() const { return status == KernelRunStatus::kDone; }
  bool stopped() const { return kernelStatus == TALVORG_STATUS_STOPPED; }
};

// Where a running call has got to (the library's progress report).
struct KernelProgress {
  int iteration = 0;
  double chiSquare = 0.0;
  int scanParameter = 0;  // 0 outside a confidence scan
  int scanPoint = 0;
  int scanPoints = 0;
  int refit = 0;  // refits after the fit that have ended, of `refits`; 0 outside them
  int refits = 0;
};

class KernelRunner {
 public:
  using ProgressHandler = std::function<void(const KernelProgress&)>;
  virtual ~KernelRunner() = default;

  // Told of progress on the thread that runs, while `run` runs; empty for none.
  virtual void setProgressHandler(ProgressHandler handler) { (void)handler; }
  // Asks a run in progress on another thread to stop as the operator's S does; false when the
  // runner cannot stop a run.
  virtual bool cancel() { return false; }

  // Copies sim.tbl (simulation) or nosim.tbl over global.tbl in the kernel folder, then deletes
  // `stale` from the application folder. False (and nothing deleted) when the table cannot be
  // copied.
  virtual bool prepare(const KernelFolders& folders, bool simulation, const std::vector<std::string>& stale) = 0;

  // Loads the library (once), makes the application folder current, calls the entry with
  // `call`, restores the previous current folder and reads error.txt and output.txt.
  virtual KernelRunOutcome run(const KernelFolders& folders, KernelCall& call) = 0;

  // Compares fit summaries through the library at folders.library: true with `code` 0 and the
  // table, or 2 and the reason, in `text`; false with the reason in `text` when the library
  // cannot be loaded or cannot compare.
  virtual bool compare(const KernelFolders& folders, const std::vector<std::string>& paths, std::string& text,
                       int& code) {
    (void)folders;
    (void)paths;
    (void)code;
    text = "This kernel runner cannot compare fits.";
    return false;
  }
};

// The real runner over the shared library.
class LibraryKernelRunner : public KernelRunner {
 public:
  bool prepare(const KernelFolders& folders, bool simulation, const std::vector<std::string>& stale) override;
  KernelRunOutcome run(const KernelFolders& folders, KernelCall& call) override;
  bool compare(const KernelFolders& folders, const std::vector<std::string>& paths, std::string& text,
               int& code) override;
  void setProgressHandler(ProgressHandler handler) override;
  bool cancel() override;

 private:
  static void reportProgress(const TalvorgProgress* progress, void* runner);

  KernelLibrary library_;
  std::mutex handlerMutex_;
  ProgressHandler handler_;
};

// Reads error.txt and output.txt of `folder` into `outcome`; false when error.txt is missing.
bool readKernelRunLog(const std::filesystem::path& folder, KernelRunOutcome& outcome);

}  // namespace talvorgui
