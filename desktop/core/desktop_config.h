#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/desktop_limits.h"

namespace talvorgui {

// config.txt: the recent-file list and the "Run after load" option, kept in the application
// folder between sessions.

// The captions of the three recent-file menu entries ("&1 " + path, ...), and how many entries
// the last config.txt announced. The designer captions are kept until a file fills a slot.
struct RecentFileList {
  std::array<std::string, kRecentFileSlots> captions{" ", "&", ""};
  int announced = 0;
};

struct DesktopConfig {
  RecentFileList recent;
  bool runAfterLoad = false;
};

// Reads config.txt's lines tolerantly: the first line counts only when it contains "LF" (any
// case), its count being the number from the fourth character on; that many path lines follow
// (only the first three can be shown); the next line switches "Run after load" on when it
// contains "RAL" and, from the fourth character on, "true" (any case).
DesktopConfig readDesktopConfig(const std::vector<std::string>& lines);

// The five lines written at exit: "LF=3", the three paths (possibly empty), "RAL= true|false".
std::vector<std::string> desktopConfigLines(const DesktopConfig& config);

std::string recentFileCaption(int position, const std::string& path);

// The path behind a caption, or empty when the caption is 10 characters or shorter (an empty
// entry, or one too short to hold a path).
std::string recentFilePath(const std::string& caption);

// Puts a loaded path at the top, moving the others down; a path already listed (exactly)
// leaves the list as it is.
void addRecentFile(RecentFileList& list, const std::string& path);

}  // namespace talvorgui
