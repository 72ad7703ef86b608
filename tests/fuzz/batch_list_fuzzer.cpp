// The batch list batch.glb of the console program's automatic mode.

#include "fuzz_support.h"
#include "kernel/run/run_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvor::fuzz::enterScratchFolder();
  talvor::fuzz::writeFile("batch.glb", talvor::fuzz::asText(data, size));
  talvor::fuzz::SilentConsole console;
  talvor::AnswerFileList list;
  std::ofstream report;
  talvor::buildBatchList(list, report, console, true);
  return 0;
}
