// The settings table global.tbl, read as a run starts.

#include "fuzz_support.h"
#include "kernel/base/kernel_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvor::fuzz::enterScratchFolder();
  talvor::fuzz::writeFile("global.tbl", talvor::fuzz::asText(data, size));
  talvor::fuzz::SilentConsole console;
  talvor::KernelSettings settings;
  talvor::readSettings("global.tbl", settings, console);
  return 0;
}
