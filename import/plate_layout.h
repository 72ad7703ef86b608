#pragma once
// A 96-well plate export (rows A to H by columns 1 to 12, one value per well, the row's letter in
// its first cell) and a map of titration series, a CSV with the columns series, well, x: each
// series becomes one set of triples, the wells of the same series and x averaged as replicates.

#include <string>
#include <string_view>
#include <vector>

#include "import/data_import.h"

namespace talvor::import {

struct PlateSeries {
  std::string name;
  std::vector<Triple> points;
  std::vector<std::string> report;
};

struct PlateResult {
  bool ok = false;
  ImportProblem problem = ImportProblem::kNone;
  std::string error;  // names the file ("plate" or "map"), its line and column where one cell is at fault
  Layout plateLayout, mapLayout;
  std::vector<PlateSeries> series;  // in the order the map first names them
  std::vector<std::string> report;
};

// `choices` gives the sigma, the decimal mark, the unit and the thinning; its columns and rows
// are not used. Points keep the order in which the map first names each x of a series.
PlateResult importPlate(std::string_view plateText, std::string_view mapText, const ImportChoices& choices);

// A series name as part of a file name: letters, digits, '-' and '_' kept, anything else '_'.
std::string fileNamePart(std::string_view series);

}  // namespace talvor::import
