// The library entry of the kernel: the desktop program's eight by-reference arguments become a
// run request, the run sequence runs once in the current directory with its text in output.txt
// and error.txt, and control always comes back to the caller. Nothing survives between calls:
// every call builds its own run state.

#include "library/talvorg.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "kernel/base/fixed_format.h"
#include "kernel/run/fit_comparison.h"
#include "kernel/run/run_monitor.h"
#include "kernel/run/run_request.h"
#include "kernel/run/run_sequence.h"
#include "library/file_console.h"

namespace talvor {
namespace {

constexpr int kRangeValues = TALVORG_RANGE_VALUES;
static_assert(TALVORG_MAX_SCAN_PARAMETERS == kMaxScanParameters, "the scan arrays match the kernel's capacity");
static_assert(TALVORG_LEVEL_EXPERIMENTS == kLevelRows, "the level array has a row per possible experiment");
const char* const kAnswerFile = "t.ans";

// The arrays are read only as far as the count says, and never beyond their 20 entries; a
// larger count is left for the scan's own check to refuse.
RunRequest requestFrom(const int32_t* seed, const double* noise, const int32_t* count, const int32_t* logic,
                       const int32_t* field, const int32_t* mode, const double* ranges, double* levels) {
  RunRequest request;
  request.library = true;
  request.seed = seed != nullptr ? *seed : 0;
  request.noiseLevel = noise != nullptr ? *noise : 0.0;
  request.mode = mode != nullptr ? *mode : 0;
  request.levels = levels;
  if (request.mode != 1) return request;
  request.scanCount = count != nullptr ? *count : 0;
  const int n =
      request.scanCount < 0 ? 0 : (request.scanCount > kMaxScanParameters ? kMaxScanParameters : request.scanCount);
  for (int i = 1; i <= n; ++i) {
    request.scanLogic[i] = logic != nullptr ? logic[i - 1] : 0;
    request.scanField[i] = field != nullptr ? field[i - 1] : 0;
    for (int k = 0; k < kRangeValues; ++k)
      request.scanRange[i][k] = ranges != nullptr ? ranges[kRangeValues * (i - 1) + k] : 0.0;
  }
  return request;
}

// The last call's outcome: the one thing that outlives a call, so that a caller whose folder
// took no files still learns what happened.
struct LastStatus {
  int32_t code = TALVORG_STATUS_NO_CALL;
  std::string text;
};

LastStatus& lastStatus() {
  static LastStatus status;
  return status;
}

void setStatus(int32_t code, std::string text) noexcept {
  try {
    lastStatus().code = code;
    lastStatus().text = std::move(text);
  } catch (...) {
    lastStatus().code = code;
    lastStatus().text.clear();
  }
}

// The caller's cancel request and progress routine, shared by every call.
std::atomic<bool> cancelRequested{false};
std::mutex progressMutex;
TalvorgProgressCallback progressCallback = nullptr;
void* progressUser = nullptr;

class CallerMonitor : public RunMonitor {
 public:
  void progress(const RunProgress& progress) override {
    TalvorgProgressCallback callback = nullptr;
    void* user = nullptr;
    {
      const std::lock_guard<std::mutex> lock(progressMutex);
      callback = progressCallback;
      user = progressUser;
    }
    // Called outside the lock: the callback may set another routine, or none.
    if (callback == nullptr) return;
    const TalvorgProgress report{progress.iteration,  progress.chiSquare, progress.scanParameter, progress.scanPoint,
                                 progress.scanPoints, progress.refit,     progress.refits};
    callback(&report, user);
  }
  bool stopRequested() override { return cancelRequested.load(); }
};

// Leaves the traces the desktop program reports at its next start (fort.102: the message on its
// first line; fort.101: what the call was given), and the message in error.txt. Must not throw.
void recordFailure(const std::string& what, const RunRequest& request) noexcept {
  try {
    const std::string message = "talvorg stopped abnormally: " + what;
    std::ofstream("fort.102", std::ios::out | std::ios::trunc) << message << '\n';
    std::ofstream trace("fort.101", std::ios::out | std::ios::trunc);
    trace << message << '\n';
    trace << (ListLine() << "seed =" << static_cast<int>(request.seed) << " noise =" << request.noiseLevel << " mode ="
                         << static_cast<int>(request.mode) << " count =" << static_cast<int>(request.scanCount))
                 .str()
          << '\n';
    for (int i = 1; i <= request.scanCount && i <= kMaxScanParameters; ++i)
      trace << (ListLine() << "scan" << i << ": logic" << static_cast<int>(request.scanLogic[i]) << " range"
                           << request.scanRange[i][0] << request.scanRange[i][1] << request.scanRange[i][2])
                   .str()
            << '\n';
    std::ofstream("error.txt", std::ios::out | std::ios::app) << message << '\n';
    setStatus(TALVORG_STATUS_ABNORMAL, message + "\n");
  } catch (...) {
    setStatus(TALVORG_STATUS_ABNORMAL, std::string());
    // Nothing more can be reported; the caller still gets control back.
  }
}

RunOutcome runChecked(FileConsole& console, RunRequest& request) {
  if (request.mode != 0 && request.mode != 1) {
    console.errorLine(ListLine() << "Mode " << static_cast<int>(request.mode)
                                 << " is not known: 0 runs an analysis or simulation, 1 a confidence scan.");
    return RunOutcome::kFailed;
  }
  // The console kernel creates a missing answer file and reads it as empty; behind the desktop
  // program a missing t.ans means its files were never written, which the user must be told.
  std::error_code error;
  if (!std::filesystem::is_regular_file(kAnswerFile, error)) {
    console.errorLine(ListLine() << "Error on open of answer file name.");
    console.errorLine(ListLine() << "The answer file " << kAnswerFile << " does not exist in "
                                 << std::filesystem::current_path(error).string());
    return RunOutcome::kFailed;
  }
  CallerMonitor monitor;
  request.monitor = &monitor;
  const RunOutcome outcome = RunSequence(console, request);
  request.monitor = nullptr;
  return outcome;
}

int32_t statusOf(RunOutcome outcome, const std::string& errorText) {
  switch (outcome) {
    case RunOutcome::kStopped:
    case RunOutcome::kQuit:
      return TALVORG_STATUS_STOPPED;
    case RunOutcome::kFailed:
      return TALVORG_STATUS_ERROR;
    case RunOutcome::kComplete:
      break;
  }
  // A complete run may still have reported a file it could not rewrite.
  return errorText.empty() ? TALVORG_STATUS_OK : TALVORG_STATUS_ERROR;
}

// For the length of a call a file-size limit makes a write fail with a message, instead of
// ending the caller's process halfway through a file; the caller's own handling comes back after.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    active_ = sigaction(SIGXFSZ, &ignore, &saved_) == 0;
  }
  ~FileSizeSignalIgnored() {
    if (active_) sigaction(SIGXFSZ, &saved_, nullptr);
  }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction saved_ {};
  bool active_ = false;
};

void runOnce(RunRequest& request) {
  const FileSizeSignalIgnored fileSizeSignal;
  errno = 0;
  FileConsole console("output.txt", "error.txt");
  if (!console.ready()) {
    const int error = errno;
    std::error_code ec;
    const std::string reason =
        (ListLine() << "Error in creating output.txt and error.txt in " << std::filesystem::current_path(ec).string()
                    << ": " << std::strerror(error != 0 ? error : EACCES))
            .str() +
        "\n";
    // Where error.txt could be made, it carries the reason as it carries every other.
    console.errorLine(reason.substr(0, reason.size() - 1));
    setStatus(TALVORG_STATUS_NO_FILES, reason);
    return;
  }
  const RunOutcome outcome = runChecked(console, request);
  setStatus(statusOf(outcome, console.errorText()), console.errorText());
}

}  // namespace
}  // namespace talvor

int32_t talvorg_last_status(char* text, int32_t size) {
  const talvor::LastStatus& status = talvor::lastStatus();
  if (text != nullptr && size > 0) {
    const size_t n = std::min(status.text.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, status.text.data(), n);
    text[n] = '\0';
  }
  return status.code;
}

namespace talvor {
namespace {

// Every entry's call: nothing escapes, and a cancel request lives for one call only.
template <typename MakeRequest>
void guardedCall(MakeRequest makeRequest) {
  cancelRequested.store(false);
  RunRequest request;
  try {
    request = makeRequest();
    runOnce(request);
  } catch (const std::bad_alloc&) {
    recordFailure("out of memory", request);
  } catch (const std::exception& e) {
    recordFailure(e.what(), request);
  } catch (...) {
    recordFailure("unknown failure", request);
  }
  cancelRequested.store(false);
}

// An analysis with work after the fit: mode 0 without noise, so that it is never a scan.
RunRequest analysisRequest() {
  int32_t mode = 0;
  return requestFrom(nullptr, nullptr, nullptr, nullptr, nullptr, &mode, nullptr, nullptr);
}

}  // namespace
}  // namespace talvor

void talvorg(int32_t* seed, double* noise, int32_t* count, int32_t* logic, int32_t* field, int32_t* mode,
             double* ranges, double* levels) {
  talvor::guardedCall([&] { return talvor::requestFrom(seed, noise, count, logic, field, mode, ranges, levels); });
}

void talvorg_monte_carlo(int32_t* samples, int32_t* seed, int32_t* method) {
  talvor::guardedCall([&] {
    talvor::RunRequest request = talvor::analysisRequest();
    request.monteCarlo.samples = samples != nullptr ? *samples : 0;
    request.monteCarlo.seed = seed != nullptr ? *seed : 1;
    request.monteCarlo.method = method != nullptr && *method == 1 ? talvor::MonteCarloMethod::kResiduals
                                                                  : talvor::MonteCarloMethod::kParametric;
    return request;
  });
}

void talvorg_multistart(int32_t* starts, int32_t* seed) {
  talvor::guardedCall([&] {
    talvor::RunRequest request = talvor::analysisRequest();
    request.multistart.starts = starts != nullptr ? *starts : 0;
    request.multistart.seed = seed != nullptr ? *seed : 1;
    return request;
  });
}

int32_t talvorg_compare(const char* const* paths, int32_t count, char* text, int32_t size) {
  std::string out;
  int32_t code = 2;
  try {
    std::vector<std::string> names;
    for (int32_t i = 0; paths != nullptr && i < count; ++i) names.emplace_back(paths[i] != nullptr ? paths[i] : "");
    std::string error;
    if (talvor::compareFitSummaries(names, out, error)) {
      code = 0;
    } else {
      out = error + ".";
    }
  } catch (...) {
    out = "the comparison failed: out of memory";
  }
  if (text != nullptr && size > 0) {
    const size_t n = std::min(out.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, out.data(), n);
    text[n] = '\0';
  }
  return code;
}

void talvorg_set_progress(TalvorgProgressCallback callback, void* user) {
  const std::lock_guard<std::mutex> lock(talvor::progressMutex);
  talvor::progressCallback = callback;
  talvor::progressUser = user;
}

void talvorg_cancel(void) { talvor::cancelRequested.store(true); }
