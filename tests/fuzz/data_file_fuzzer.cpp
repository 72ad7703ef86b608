// An experiment's data file, read once as measured triples (analysis) and once as the abscissa
// file of a simulation.

#include "fuzz_support.h"
#include "kernel/model/data_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvor::fuzz::enterScratchFolder();
  talvor::fuzz::writeFile("data.dat", talvor::fuzz::asText(data, size));
  talvor::fuzz::SilentConsole console;
  for (const bool simulation : {false, true}) {
    talvor::CurveData curve;
    talvor::readExperimentData(1, 1, "TIMEGS", "data.dat", simulation, curve, console);
  }
  return 0;
}
