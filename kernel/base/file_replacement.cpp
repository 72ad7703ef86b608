#include "kernel/base/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace talvor {
namespace {

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string cause(int error) { return std::strerror(error); }

// Permission bits that open(O_CREAT, 0666) would give under the current umask.
mode_t createdMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool writeAll(int fd, const std::string& contents, int& error) {
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

// The file a symbolic link names, followed link by link (a relative link from the link's own
// folder); the path itself when it is no link. Bounded like the system's own lookup.
std::string linkTarget(const std::string& path) {
  std::string target = path;
  struct stat info {};
  for (int hop = 0; hop < 40 && ::lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode); ++hop) {
    std::string next(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
    if (length < 0 || static_cast<size_t>(length) >= next.size()) break;
    next.resize(static_cast<size_t>(length));
    target = next.front() == '/' ? next : folderOf(target) + "/" + next;
  }
  return target;
}

}  // namespace

std::string replacementRefusal(const std::string& path, int& error) {
  struct stat info {};
  // The new file is made beside the target, so its folder must take a new file.
  if (::access(folderOf(path).c_str(), W_OK | X_OK) != 0) {
    error = errno;
    return "File " + path + " cannot be written: its folder " + folderOf(path) + " " +
           (error == ENOENT ? "does not exist." : "is not writable.");
  }
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return std::string();
    error = errno;
    return "File " + path + " cannot be examined: " + cause(error) + ".";
  }
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return "File " + path + " is not a regular file; it is left as it is.";
  }
  if (::access(path.c_str(), W_OK) != 0) {
    error = errno;
    return "File " + path + " is not writable; it is left as it is.";
  }
  error = 0;
  return std::string();
}

std::string replacementRefusal(const std::string& path) {
  int error = 0;
  return replacementRefusal(path, error);
}

namespace {

// A temporary's name: the target's, hidden, with a mark no user file carries and six letters
// of mkstemp, so that a later run can tell the leftovers of a killed one.
constexpr const char* kTemporaryMark = ".talvor-";
constexpr size_t kUniqueLetters = 6;

struct Temporary {
  std::string path;
  mode_t mode = 0;
};

// Writes `contents` to a new temporary beside `target`; false with `error` and `errorNumber`.
bool writeTemporary(const std::string& target, const std::string& contents, Durability durability, Temporary& temporary,
                    std::string& error, int& errorNumber) {
  error = replacementRefusal(target, errorNumber);
  if (!error.empty()) return false;
  struct stat info {};
  temporary.mode = ::stat(target.c_str(), &info) == 0 ? (info.st_mode & 07777) : createdMode();
  temporary.path = folderOf(target) + "/." + fileOf(target) + kTemporaryMark + std::string(kUniqueLetters, 'X');
  const int fd = ::mkstemp(temporary.path.data());
  if (fd < 0) {
    errorNumber = errno;
    error = "File " + target + " cannot be written (no temporary file in its folder: " + cause(errorNumber) +
            "); the old file is left as it was.";
    temporary.path.clear();
    return false;
  }
  int failure = 0;
  bool ok = writeAll(fd, contents, failure);
  if (ok && ::fchmod(fd, temporary.mode) != 0) ok = (failure = errno, false);
  if (ok && durability == Durability::kUserFile && ::fsync(fd) != 0) ok = (failure = errno, false);
  if (::close(fd) != 0 && ok) ok = (failure = errno, false);
  if (!ok) {
    ::unlink(temporary.path.c_str());
    temporary.path.clear();
    errorNumber = failure;
    error = "Error in writing file " + target + ": " + cause(failure) + "; the old file is left as it was.";
  }
  return ok;
}

}  // namespace

bool replaceFiles(const std::vector<FileText>& files, Durability durability, FileSetError& error) {
  error = FileSetError{};
  std::vector<Temporary> temporaries(files.size());
  // A symbolic link stays and its target gets the new text, as an editor's save would do.
  std::vector<std::string> targets;
  for (const FileText& f : files) targets.push_back(linkTarget(f.path));
  bool ok = true;
  for (size_t k = 0; ok && k < files.size(); ++k) {
    ok = writeTemporary(targets[k], files[k].contents, durability, temporaries[k], error.message, error.number);
    if (!ok) error.path = files[k].path;
  }
  for (size_t k = 0; ok && k < files.size(); ++k) {
    if (::rename(temporaries[k].path.c_str(), targets[k].c_str()) != 0) {
      error.number = errno;
      error.path = files[k].path;
      error.message =
          "Error in writing file " + files[k].path + ": " + cause(error.number) + "; the old file is left as it was.";
      ok = false;
    } else {
      temporaries[k].path.clear();
    }
  }
  for (const Temporary& t : temporaries)
    if (!t.path.empty()) ::unlink(t.path.c_str());
  return ok;
}

bool replaceFile(const std::string& path, const std::string& contents, Durability durability, std::string& error) {
  FileSetError failure;
  const bool ok = replaceFiles({{path, contents}}, durability, failure);
  error = failure.message;
  return ok;
}

void removeStaleTemporaries(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const size_t mark = name.rfind(kTemporaryMark);
    if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2 ||
        name.size() != mark + std::strlen(kTemporaryMark) + kUniqueLetters)
      continue;
    std::error_code statError;
    if (it->is_regular_file(statError)) std::filesystem::remove(it->path(), statError);
  }
}

}  // namespace talvor
