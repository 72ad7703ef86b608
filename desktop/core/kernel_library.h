#pragma once
// The kernel library bound at run time: loaded by full path from the program's own folder and
// called through its one C entry with eight arguments by reference. The call runs on the
// caller's thread in the current directory, where the kernel reads and writes its files.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "library/talvorg.h"

namespace talvorgui {

// The eight arguments of one call, laid out as the entry expects them (arrays column-major).
struct KernelCall {
  int32_t seed = 0;                                              // simulation noise seed; 0 = no noise
  double noiseLevel = 0.0;                                       // simulation noise level
  int32_t scanCount = 1;                                         // parameters to scan (1 in ordinary runs)
  std::array<int32_t, TALVORG_MAX_SCAN_PARAMETERS> scanLogic{};  // logic numbers to scan
  std::array<int32_t, TALVORG_MAX_SCAN_PARAMETERS> scanLogicAgain{};
  int32_t mode = 0;  // 0 analysis or simulation, 1 confidence scan
  std::array<double, TALVORG_RANGE_VALUES * TALVORG_MAX_SCAN_PARAMETERS>
      ranges{};  // per scanned parameter: low, high, step at 3 * k + 0..2
  std::array<double, TALVORG_LEVEL_EXPERIMENTS * TALVORG_LEVEL_BLOCKS>
      levels{};  // out: per experiment e: (e-1) for 0.67, 100 + (e-1) for 0.9772
  // Refits after the fit instead of the eight-argument entry: Monte Carlo samples or multistart
  // starts (`refitCount`), from `refitSeed`; `refitMethod` 0 parametric, 1 residuals.
  enum class Refits { kNone, kMonteCarlo, kMultistart };
  Refits refits = Refits::kNone;
  int32_t refitCount = 0;
  int32_t refitSeed = 1;
  int32_t refitMethod = 0;
};

static_assert(sizeof(KernelCall::levels) / sizeof(double) == TALVORG_LEVEL_EXPERIMENTS * TALVORG_LEVEL_BLOCKS);

class KernelLibrary {
 public:
  KernelLibrary() = default;
  ~KernelLibrary();
  KernelLibrary(const KernelLibrary&) = delete;
  KernelLibrary& operator=(const KernelLibrary&) = delete;

  // The library's file name on this platform.
  static const char* fileName();

  // Loads the library at `path` once (later calls with any path reuse it). False, with the
  // system's reason in `error`, when it cannot be loaded or has no entry.
  bool load(const std::string& path, std::string& error);
  bool loaded() const { return entry_ != nullptr; }

  // Calls the entry with `call` (or the refit routine it names); false when no library is loaded
  // or it lacks that routine.
  bool run(KernelCall& call);
  // The routine told of a call's progress (on the calling thread); null for none.
  void setProgress(TalvorgProgressCallback callback, void* user);
  // Asks the call in progress to stop (from any thread); false when the library cannot.
  bool cancel();
  // The comparison routine: 0 with the table in `text`, 2 with the reason; false when the
  // library has no such routine.
  bool compare(const std::vector<std::string>& paths, std::string& text, int& code) const;
  // The last call's status and error text as the library keeps them, for a call that could not
  // leave its files; false when the library has no such routine.
  bool lastStatus(int32_t& status, std::string& text) const;

 private:
  using Entry = TalvorgEntry;
  void* handle_ = nullptr;
  Entry entry_ = nullptr;
  TalvorgSetProgressEntry setProgress_ = nullptr;
  TalvorgStatusEntry status_ = nullptr;
  TalvorgMonteCarloEntry monteCarlo_ = nullptr;
  TalvorgMultistartEntry multistart_ = nullptr;
  TalvorgCompareEntry compare_ = nullptr;
  std::atomic<TalvorgCancelEntry> cancel_{nullptr};  // read from the thread that cancels
};

}  // namespace talvorgui
