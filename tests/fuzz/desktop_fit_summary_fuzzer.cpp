// The fit summary t.json as the results tab reads it, and the display texts made from it.

#include "desktop_fuzz_support.h"
#include "results/fit_summary_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto summary = std::make_unique<talvorgui::FitSummaryFile>();
  const talvorgui::SummaryRead read = talvorgui::parseFitSummary(talvor::fuzz::asText(data, size), "t.json", *summary);
  if (read.status != talvorgui::SummaryReadStatus::kRead) return 0;
  talvorgui::significantText(summary->chiSquare);
  for (const auto& row : summary->limits) {
    talvorgui::boundText(row.lower);
    talvorgui::boundText(row.upper);
    talvorgui::confidenceLimitsText(summary->limits, row.logic);
  }
  return 0;
}
