/*
 * Gives a test its own temporary folder in which the kernel library is called. The constructor
 * creates a unique directory and the destructor removes it and everything in it, ignoring errors.
 * addExample fills the folder with an example's files and the settings tables. run calls the
 * loaded library with the folder as the current directory, then judges success by error.txt.
 */
#include "kernel_folder.h"

#include <cstdlib>
#include <fstream>

#include "core/text_file.h"

namespace talvorgui {

KernelFolder::KernelFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "talvor-results-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, which is why the pattern is a mutable string.
  path_ = mkdtemp(pattern.data());
}

KernelFolder::~KernelFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

void KernelFolder::addExample(const std::string& name) {
  const std::filesystem::path examples = std::filesystem::path(TALVOR_SOURCE_DIR) / "examples";
  for (const auto& entry : std::filesystem::directory_iterator(examples / name))
    std::filesystem::copy_file(entry.path(), path_ / entry.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  for (const char* table : {"nosim.tbl", "sim.tbl"})
    std::filesystem::copy_file(examples / "settings" / table, path_ / table,
                               std::filesystem::copy_options::overwrite_existing);
  // global.tbl is a copy of nosim.tbl.
  std::filesystem::copy_file(examples / "settings" / "nosim.tbl", path_ / "global.tbl",
                             std::filesystem::copy_options::overwrite_existing);
}

void KernelFolder::truncate(const std::string& file, size_t count) {
  std::vector<std::string> kept = lines(file);
  // A count above the number of lines keeps every line.
  kept.resize(std::min(kept.size(), count));
  std::ofstream out(path_ / file, std::ios::trunc);
  for (const std::string& line : kept) out << line << '\n';
}

void KernelFolder::write(const std::string& file, const std::vector<std::string>& content) {
  writeTextLines(path_ / file, content);
}

std::vector<std::string> KernelFolder::lines(const std::string& file) const {
  std::vector<std::string> result;
  readTextLines(path_ / file, result);
  return result;
}

bool KernelFolder::run(KernelCall& call) {
  // Static, so the library is loaded once and shared by every later run in the process.
  static KernelLibrary library;
  std::string error;
  if (!library.load(TALVORG_PATH, error)) return false;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(path_);
  library.run(call);
  // Restores the test's own current directory before anything else reads paths.
  std::filesystem::current_path(previous);
  std::vector<std::string> errors = lines("error.txt");
  // Success means error.txt is missing or empty, or holds a single blank line.
  return errors.empty() || (errors.size() == 1 && errors[0].empty());
}

}  // namespace talvorgui
