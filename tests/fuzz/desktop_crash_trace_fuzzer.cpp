// The crash trace fort.102 that start-up finds in the application folder: its first line goes
// into the message, and the trace is removed.

#include "core/application_folder.h"
#include "desktop_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& folder = talvor::fuzz::enterScratchFolder();
  talvor::fuzz::writeFile("fort.102", talvor::fuzz::asText(data, size));
  talvorgui::clearCrashTraces(folder);
  if (std::filesystem::exists(folder / "fort.102")) __builtin_trap();
  return 0;
}
