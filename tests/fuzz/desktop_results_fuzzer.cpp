// The result file (.RES) as the results tab reads it, then the results table filled from it.
// The input's first line chooses the project's shape.

#include "desktop_fuzz_support.h"
#include "results/results_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [shape, lines] = talvorgui::fuzz::shapeAndLines(talvorgui::fuzz::inputLines(data, size));
  talvorgui::fuzz::ShapedProject shaped(shape);
  auto summary = std::make_unique<talvorgui::ResultsSummary>();
  if (talvorgui::readResultsSummary(lines, shaped.project, *summary) != talvorgui::ResultsStatus::kRead) return 0;
  talvorgui::MasterTable results;
  talvorgui::buildResultsTable(results, shaped.project);
  talvorgui::fillResultsTable(results, *summary, shaped.project, shaped.master.table);
  return 0;
}
