/*
 * Resolves names the kernel opens against the folder given with a run.
 */
#include "kernel/base/run_folder.h"

#include <filesystem>

namespace talvor {

std::string inRunFolder(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace talvor
