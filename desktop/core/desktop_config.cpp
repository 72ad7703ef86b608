/*
 * Converts between config.txt's lines and a DesktopConfig, and keeps the recent-file captions.
 * readDesktopConfig parses the lines leniently, desktopConfigLines writes them back, and
 * addRecentFile moves each caption down one slot. A caption is a path behind an "&n " prefix,
 * which recentFileCaption adds and captionPath strips.
 */
#include "core/desktop_config.h"

#include <algorithm>
#include <cctype>

#include "core/fixed_column.h"

namespace talvorgui {

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Skips a three-character key such as "LF=" or "RAL"; a line of three characters or fewer gives
// empty text.
std::string fromFourthCharacter(const std::string& line) { return line.size() > 3 ? line.substr(3) : std::string(); }

// The path part of a caption as written at exit: from the third character on, trimmed.
std::string captionPath(const std::string& caption) { return trimmed(caption.size() > 2 ? caption.substr(2) : ""); }

}  // namespace

DesktopConfig readDesktopConfig(const std::vector<std::string>& lines) {
  DesktopConfig config;
  size_t next = 0;
  if (!lines.empty()) {
    // Without "lf" the first line is still used up: announced stays 0, so the second line is taken
    // as the option line.
    if (lowerCase(lines[0]).find("lf") != std::string::npos)
      config.recent.announced = std::max(0, leadingInteger(fromFourthCharacter(lines[0])));
    next = 1;
  }
  // Every announced path line is used up, even past three, so that the option line is found after
  // them; e.g. LF=5 skips five lines and keeps the first three.
  for (int i = 0; i < config.recent.announced && next < lines.size(); ++i, ++next)
    if (i < kRecentFileSlots) config.recent.captions[i] = recentFileCaption(i + 1, lines[next]);
  if (next < lines.size()) {
    const std::string line = lowerCase(lines[next]);
    config.runAfterLoad =
        line.find("ral") != std::string::npos && fromFourthCharacter(line).find("true") != std::string::npos;
  }
  return config;
}

std::vector<std::string> desktopConfigLines(const DesktopConfig& config) {
  std::vector<std::string> lines{"LF=" + std::to_string(kRecentFileSlots)};
  // The header always announces three; a designer caption such as "&" gives an empty path line.
  for (const std::string& caption : config.recent.captions) lines.push_back(captionPath(caption));
  lines.push_back(config.runAfterLoad ? "RAL= true" : "RAL= false");
  return lines;
}

std::string recentFileCaption(int position, const std::string& path) {
  return "&" + std::to_string(position) + " " + path;
}

std::string recentFilePath(const std::string& caption) {
  if (caption.size() <= 10) return {};
  return trimmed(caption.substr(3));
}

void addRecentFile(RecentFileList& list, const std::string& path) {
  for (const std::string& caption : list.captions)
    if (captionPath(caption) == path) return;
  // The third entry drops off. Each slot takes the path of the one above it, renumbered for its
  // new position.
  list.captions[2] = recentFileCaption(3, captionPath(list.captions[1]));
  list.captions[1] = recentFileCaption(2, captionPath(list.captions[0]));
  list.captions[0] = recentFileCaption(1, path);
}

}  // namespace talvorgui
