// The covariance file (t.cov) as the covariance window reads it, and its table for every
// scanned parameter. The first line of the input chooses how many were scanned: its first
// character, a digit counting as its value.

#include "desktop_fuzz_support.h"
#include "results/confidence_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [shape, lines] = talvorgui::fuzz::shapeAndLines(talvorgui::fuzz::inputLines(data, size));
  const int scanned = 1 + talvorgui::fuzz::shapeValue(shape, 0) % talvorgui::kMaxScanned;
  auto result = std::make_unique<talvorgui::ScanResult>();
  talvorgui::readCovarianceLines(lines, scanned, *result);
  for (int k = 1; k <= scanned; ++k) talvorgui::covarianceTable(*result, k, 1);
  return 0;
}
