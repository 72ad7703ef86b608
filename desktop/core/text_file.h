#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvorgui {

// Whole-file text access. Readers accept LF and CR LF; the desktop program writes CR LF and
// creates each file anew.

// The lines of a file without their line ends; false when the file cannot be opened.
bool readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines);

// Writes every line followed by CR LF, replacing the file; false on any failure.
bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace talvorgui
