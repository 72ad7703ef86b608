/*
 * Binds the kernel library with dlopen, resolves its required entry and its optional progress,
 * cancel, status, refit and compare routines, and sends each call to whichever of these exist. A
 * successful load must come before run, compare or lastStatus do anything, and each of those
 * returns false when its routine was not found. The cancel pointer is atomic because another
 * thread reads it while a call runs.
 */
#include "core/kernel_library.h"

#include <dlfcn.h>

namespace talvorgui {

// The handle is null when no load happened or it failed, so only a bound library is closed.
KernelLibrary::~KernelLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

const char* KernelLibrary::fileName() { return "libtalvorg.so"; }

bool KernelLibrary::load(const std::string& path, std::string& error) {
  if (entry_ != nullptr) return true;
  // A full path: the library is taken from the program's folder, never from a search path.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    // dlerror may return null, and then the path names the failure.
    error = reason != nullptr ? reason : "cannot load " + path;
    return false;
  }
  entry_ = reinterpret_cast<Entry>(dlsym(handle_, "talvorg"));
  if (entry_ == nullptr) {
    error = path + " has no entry talvorg";
    // Releasing the handle lets a later load start afresh; entry_ stays null, so loaded() stays
    // false.
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  // A library from before progress and cancel still runs; it only cannot report or stop.
  setProgress_ = reinterpret_cast<TalvorgSetProgressEntry>(dlsym(handle_, "talvorg_set_progress"));
  cancel_.store(reinterpret_cast<TalvorgCancelEntry>(dlsym(handle_, "talvorg_cancel")));
  status_ = reinterpret_cast<TalvorgStatusEntry>(dlsym(handle_, "talvorg_last_status"));
  monteCarlo_ = reinterpret_cast<TalvorgMonteCarloEntry>(dlsym(handle_, "talvorg_monte_carlo"));
  multistart_ = reinterpret_cast<TalvorgMultistartEntry>(dlsym(handle_, "talvorg_multistart"));
  compare_ = reinterpret_cast<TalvorgCompareEntry>(dlsym(handle_, "talvorg_compare"));
  return true;
}

void KernelLibrary::setProgress(TalvorgProgressCallback callback, void* user) {
  if (setProgress_ != nullptr) setProgress_(callback, user);
}

bool KernelLibrary::cancel() {
  const TalvorgCancelEntry cancel = cancel_.load();
  if (cancel == nullptr) return false;
  cancel();
  return true;
}

bool KernelLibrary::run(KernelCall& call) {
  if (entry_ == nullptr) return false;
  // A refit request replaces the eight-argument call; the refit routines take only the count, the
  // seed and, for Monte Carlo, the method.
  if (call.refits == KernelCall::Refits::kMonteCarlo) {
    if (monteCarlo_ == nullptr) return false;
    monteCarlo_(&call.refitCount, &call.refitSeed, &call.refitMethod);
    return true;
  }
  if (call.refits == KernelCall::Refits::kMultistart) {
    if (multistart_ == nullptr) return false;
    multistart_(&call.refitCount, &call.refitSeed);
    return true;
  }
  entry_(&call.seed, &call.noiseLevel, &call.scanCount, call.scanLogic.data(), call.scanLogicAgain.data(), &call.mode,
         call.ranges.data(), call.levels.data());
  return true;
}

bool KernelLibrary::compare(const std::vector<std::string>& paths, std::string& text, int& code) const {
  if (compare_ == nullptr) return false;
  std::vector<const char*> names;
  for (const std::string& p : paths) names.push_back(p.c_str());
  // The routine is told the 64 KiB buffer's size and writes its table or reason into it; the text
  // is taken up to the first null.
  std::vector<char> buffer(1 << 16);
  code = compare_(names.data(), static_cast<int32_t>(names.size()), buffer.data(), static_cast<int32_t>(buffer.size()));
  text = buffer.data();
  return true;
}

bool KernelLibrary::lastStatus(int32_t& status, std::string& text) const {
  if (status_ == nullptr) return false;
  // Zero-filled, so the text is empty when the routine writes nothing.
  std::array<char, 4096> buffer{};
  status = status_(buffer.data(), static_cast<int32_t>(buffer.size()));
  text = buffer.data();
  return true;
}

}  // namespace talvorgui
