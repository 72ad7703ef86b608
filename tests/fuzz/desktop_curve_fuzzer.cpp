// The curve file (.TMP) as the fit graph reads it, drawn with every experiment selected; and
// the same text as a simulation's data file. The input's first line chooses the project's shape.

#include "desktop_fuzz_support.h"
#include "results/fit_plot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [shape, lines] = talvorgui::fuzz::shapeAndLines(talvorgui::fuzz::inputLines(data, size));
  talvorgui::fuzz::ShapedProject shaped(shape);
  const int nexp = shaped.project.nexp;
  talvorgui::FitPlotRequest request;
  request.nexp = nexp;
  for (int k = 0; k < nexp; ++k) {
    request.types[k] = shaped.project.experiments[k].type;
    request.selected[k] = true;
  }

  auto curve = std::make_unique<talvorgui::FitPlotData>();
  if (talvorgui::readFitPlotData(lines, nexp, *curve)) talvorgui::drawFitPlot(*curve, request);

  auto simulated = std::make_unique<talvorgui::FitPlotData>();
  bool read = true;
  for (int e = 1; e <= nexp; ++e) read = read && talvorgui::readSimulationPoints(lines, e, *simulated);
  if (read) {
    request.simulation = true;
    talvorgui::drawFitPlot(*simulated, request);
  }
  return 0;
}
