#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/kernel_library.h"
#include "two_titrations_project.h"

namespace talvorgui {

// A throw-away folder laid out as the kernel's working folder: an example project's files, the
// analysis settings as global.tbl, and the real kernel library called in it.
class KernelFolder {
 public:
  KernelFolder();
  ~KernelFolder();
  KernelFolder(const KernelFolder&) = delete;
  KernelFolder& operator=(const KernelFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Copies examples/<name>/* and the settings tables; global.tbl = nosim.tbl.
  void addExample(const std::string& name);
  // Keeps the first `count` lines of a file.
  void truncate(const std::string& file, size_t count);
  void write(const std::string& file, const std::vector<std::string>& lines);
  std::vector<std::string> lines(const std::string& file) const;
  // Runs the library in this folder (mode, scans and levels as `call` says); false when the
  // library cannot be loaded or leaves an error text.
  bool run(KernelCall& call);

 private:
  std::filesystem::path path_;
};

}  // namespace talvorgui
