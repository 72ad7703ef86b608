#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/desktop_limits.h"
#include "project/project_files.h"
#include "project/project_model.h"

namespace talvorgui {

// The layout of simulation experiments: per experiment a file name and the start, end and step
// of the varied condition, from which an abscissa file (one value a line) is written and
// entered as the experiment's data file.

struct SimulationRow {
  std::string name;  // without folder and extension
  std::string start;
  std::string end;
  std::string delta;
  bool deltaGrey = false;  // titrations step by decades, not by delta

  bool operator==(const SimulationRow&) const = default;
};

struct SimulationGrid {
  std::vector<SimulationRow> rows;  // experiment k at rows[k - 1]

  bool operator==(const SimulationGrid&) const = default;
};

// Sizes the grid to the experiments and puts in each type's defaults; a loaded project's rows
// take their names from the experiments' files.
void setUpSimulationGrid(SimulationGrid& grid, const ProjectModel& project);

// A cell text as committed: column 1 the name right-aligned in 13, columns 2 and 3 numbers
// "#####0.0#####", column 4 "###0.0##".
std::string formatSimulationCell(int column, const std::string& text);

enum class AbscissaStatus { kOk, kUnreadable, kZeroStart };

// The abscissa values of one experiment: linear steps for folding, pressure and temperature
// scans, ten points a decade for titrations, never beyond `end` and at most 5000. A titration
// from 0 gives its single start line and kZeroStart.
AbscissaStatus abscissaLines(int type, const SimulationRow& row, std::vector<std::string>& lines);

enum class CreateOutcome { kWritten, kDeclined, kUnreadable, kFailed };

// Writes one abscissa file, asking before replacing an existing one unless `alwaysOverwrite`.
CreateOutcome createAbscissaFile(const std::filesystem::path& path, int type, const SimulationRow& row,
                                 bool alwaysOverwrite, const SavePrompts& prompts);

}  // namespace talvorgui
