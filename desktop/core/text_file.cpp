#include "core/text_file.h"

#include <fstream>

namespace talvorgui {

bool readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  lines.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return !in.bad();
}

bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  namespace fs = std::filesystem;
  // The new file is written in the target's own folder, so that the rename stays on one file
  // system and replaces the target in one step.
  const fs::path part = path.parent_path() / ("." + path.filename().string() + ".saving");
  std::error_code error;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string& line : lines) out << line << "\r\n";
    out.close();
    if (out.fail()) {
      fs::remove(part, error);
      return false;
    }
  }
  fs::rename(part, path, error);
  if (error) {
    fs::remove(part, error);
    return false;
  }
  return true;
}

bool keepBackup(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::exists(path, error)) return true;
  fs::path backup = path;
  backup += ".bak";
  return fs::copy_file(path, backup, fs::copy_options::overwrite_existing, error) && !error;
}

}  // namespace talvorgui
