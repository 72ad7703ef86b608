/*
 * Locates a run's result files. It cuts the answer-file path at its base, finds an existing file
 * in the same folder whatever the letter case of its name, and splits off the file name after
 * either kind of separator.
 */
#include "results/result_files.h"

#include <algorithm>
#include <cctype>

#include "core/fixed_column.h"

namespace talvorgui {

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast to unsigned char keeps tolower defined for bytes above 127.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string answerFileBase(const std::string& answerFilePath) {
  const std::string path = trimmed(answerFilePath);
  // Cut in the file's name only: a folder such as /home/first.last must not end the base.
  const size_t slash = path.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // Takes the first "." of the name, so "lyso.v2.ans" gives the base "lyso". With no "." find
  // gives npos, and substr keeps the whole path.
  const size_t point = path.find('.', nameStart);
  return trimmed(path.substr(0, point));
}

std::filesystem::path existingIgnoringCase(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::exists(path, error)) return path;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const std::string wanted = path.filename().string();
  // With the error_code overloads, a missing or unreadable folder ends the loop at once instead of
  // throwing, and the path comes back unchanged. If several names match in different cases, the
  // first the iterator yields is taken.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (equalIgnoringCase(entry.path().filename().string(), wanted)) return entry.path();
  }
  return path;
}

std::string fileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace talvorgui
