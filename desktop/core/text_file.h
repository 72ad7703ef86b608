#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvorgui {

// Whole-file text access. Readers accept LF and CR LF; the desktop program writes CR LF and
// creates each file anew.

// The lines of a file without their line ends; false when the file cannot be opened.
bool readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines);

// Writes every line followed by CR LF into a new file beside `path` and renames it over `path`,
// so that a failure leaves the old file whole; false on any failure (and no new file is left).
bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// Copies `path` to `path`.bak (replacing an older backup); true when there was nothing to keep.
bool keepBackup(const std::filesystem::path& path);

}  // namespace talvorgui
