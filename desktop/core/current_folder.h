#pragma once
// The process's current folder, which the kernel library works in. The program changes it
// here only: once at start-up, and around each kernel call, which puts the previous folder back.

#include <QString>
#include <filesystem>

namespace talvorgui {

// Makes `folder` current for good (start-up: the application folder).
bool makeFolderCurrent(const std::filesystem::path& folder);

// Makes `folder` current for the guard's lifetime and then restores the folder that was
// current before, however the scope is left.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::filesystem::path& folder);
  ~ScopedCurrentFolder();
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace talvorgui
