#include "core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

namespace {

// The file a path names once its symbolic links are followed (the path itself when it is none).
std::filesystem::path linkTarget(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path target = path;
  std::error_code error;
  // A bounded walk: a loop of links ends like the system's own lookup would.
  for (int hop = 0; hop < 40 && fs::is_symlink(target, error); ++hop) {
    const fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

}  // namespace

bool replaceFileContents(const std::filesystem::path& path, const std::string& contents) {
  const std::filesystem::path target = linkTarget(path);
  // The new file is made in the target's own folder, so that the rename stays on one file
  // system and replaces the target in one step.
  std::string part = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  if (target.parent_path().empty()) part = "." + target.filename().string() + ".XXXXXX";
  const int fd = ::mkstemp(part.data());
  if (fd < 0) return false;
  struct stat old {};
  mode_t mode = 0;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = true;
  const char* data = contents.data();
  size_t left = contents.size();
  while (ok && left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) {
      data += written;
      left -= static_cast<size_t>(written);
    }
  }
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(part.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(part.c_str());
  return ok;
}

bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string contents;
  for (const std::string& line : lines) contents.append(line).append("\r\n");
  return replaceFileContents(path, contents);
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
