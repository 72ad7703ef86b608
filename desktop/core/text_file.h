#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talvorgui {

// Whole-file text access. Readers accept LF and CR LF; the desktop program writes CR LF and
// creates each file anew.

// The lines of a file without their line ends; false when the file cannot be opened.
bool readTextLines(const std::filesystem::path& path, std::vector<std::string>& lines);

// Every save of a user's file goes through here: `contents` is written to a new file beside the
// target, flushed to the disk, given the old file's permission bits and renamed over it, so a
// failure leaves the old file whole. A symbolic link is followed and its target replaced; the
// link stays. False on any failure (and no new file is left).
bool replaceFileContents(const std::filesystem::path& path, const std::string& contents);

// Every line followed by CR LF, through replaceFileContents.
bool writeTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// Copies `path` to `path`.bak (replacing an older backup); true when there was nothing to keep.
bool keepBackup(const std::filesystem::path& path);

}  // namespace talvorgui
