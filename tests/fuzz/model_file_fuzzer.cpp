// The model file, loaded the way every evaluation asks for it.

#include "fuzz_support.h"
#include "kernel/model/model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvor::fuzz::enterScratchFolder();
  talvor::fuzz::writeFile("m.ans", talvor::fuzz::asText(data, size));
  talvor::fuzz::SilentConsole console;
  talvor::ModelDefinition model;
  talvor::ModelFileStamp stamp;  // fresh, so the file is parsed every time
  talvor::loadModelFile("m.ans", model, stamp, console);
  return 0;
}
