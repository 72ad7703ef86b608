// Delimited text as instruments and spreadsheets export it: the layout detection, the import
// under several choices (columns, sigma, both decimal marks, thinning) and, for inputs holding a
// form feed, a plate export (before it) with its map (after it).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "import/import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace im = talvor::import;
  const std::string_view text = talvor::fuzz::asText(data, size);
  im::findDecimalCommas(text);
  im::describeLayout(im::detectLayout(text));
  im::ImportChoices choices;
  choices.sigma.source = im::SigmaSource::kPercent;
  choices.sigma.value = 2.0;
  im::formatDataFile(im::importTriples(text, choices).points);
  choices.yColumns = {2, 3, 4};
  choices.sigma.source = im::SigmaSource::kReplicates;
  choices.decimal = im::DecimalMark::kComma;
  choices.thin = true;
  choices.fromUnit = "C";
  choices.toUnit = "K";
  im::importTriples(text, choices);
  choices = {};
  choices.xColumn = 2;
  choices.yColumns = {1};
  choices.sigma.source = im::SigmaSource::kColumn;
  choices.sigma.column = 3;
  choices.firstLine = 2;
  choices.lastLine = 40;
  im::importTriples(text, choices);
  const auto [plate, map] = talvor::fuzz::splitAtFormFeed(text);
  choices = {};
  choices.sigma.source = im::SigmaSource::kReplicates;
  for (const im::PlateSeries& series : im::importPlate(plate, map, choices).series) im::formatDataFile(series.points);
  return 0;
}
