#pragma once
// What every fuzz target shares: a private scratch folder made the current directory (the
// kernel reads its files there, and parallel fuzzers must not see each other's files), writing
// an input into a file, and a console that records nothing and never waits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "kernel/base/console.h"

namespace talvor::fuzz {

// Creates the folder under TMPDIR (or the system's temporary folder) once per process, enters it
// and removes it again at a normal exit. A crashed run leaves it behind; fuzz.sh points TMPDIR
// into its build folder and empties that afterwards.
inline const std::filesystem::path& enterScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "talvor-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::filesystem::current_path(pattern);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::current_path("/", ec);
      std::filesystem::remove_all(enterScratchFolder(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string_view asText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// Splits an input at its first form feed: the part before it and the part after (empty when there
// is none). Seeds that combine two files (an answer file and its model file) hold one.
inline std::pair<std::string_view, std::string_view> splitAtFormFeed(std::string_view text) {
  const size_t at = text.find('\f');
  if (at == std::string_view::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

// A plain file name that the scratch folder may hold: no folder part, nothing to escape with.
inline bool plainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\' || c >= 0x7f) return false;
  return true;
}

}  // namespace talvor::fuzz
