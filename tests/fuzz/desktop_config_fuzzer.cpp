// config.txt as read at start-up, then written back as at exit and its recent files opened.

#include "core/desktop_config.h"
#include "desktop_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto lines = talvorgui::fuzz::inputLines(data, size);
  const talvorgui::DesktopConfig config = talvorgui::readDesktopConfig(lines);
  talvorgui::desktopConfigLines(config);
  for (const std::string& caption : config.recent.captions) talvorgui::recentFilePath(caption);
  return 0;
}
