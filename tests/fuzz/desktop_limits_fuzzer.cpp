// The limits file t.lim as the results tab reads it, and the texts shown for each parameter.

#include "desktop_fuzz_support.h"
#include "results/fit_summary_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines = talvorgui::fuzz::inputLines(data, size);
  std::vector<talvorgui::ConfidenceLimitRow> limits;
  if (talvorgui::parseConfidenceLimits(lines, "t.lim", limits).status != talvorgui::SummaryReadStatus::kRead) return 0;
  for (const auto& row : limits) {
    talvorgui::boundText(row.lower);
    talvorgui::boundText(row.upper);
    talvorgui::confidenceLimitsText(limits, row.logic);
  }
  return 0;
}
