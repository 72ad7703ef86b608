#pragma once

#include <string>
#include <vector>

#include "project/project_model.h"

namespace talvorgui {

// The master table: every variable of the model (rows) by experiment (a value and a fix column
// each), with a link-pattern column last. Row 0 and column 0 hold the headers.
//
// Rows after the header: for each site of each free-energy species, two rows (the site's free
// energy, then its second variable, used by folding, pressure and temperature scans); then
// either one observable row per site of every species, or, when every experiment follows a
// fraction, a start and an end row.

inline constexpr const char* kNotApplicable = "N/A (leave blank)";
inline constexpr const char* kLeaveBlank = "Leave Blank";

struct MasterTable {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> texts;  // row-major
  std::vector<bool> shaded;        // the grey button-face background of cells that do not apply
  std::vector<int> columnTwips;    // column widths (1 twip = 1/1440 inch)

  std::string& text(int row, int col) { return texts[static_cast<size_t>(row) * cols + col]; }
  const std::string& text(int row, int col) const { return texts[static_cast<size_t>(row) * cols + col]; }
  bool isShaded(int row, int col) const { return shaded[static_cast<size_t>(row) * cols + col]; }

  bool operator==(const MasterTable&) const = default;
};

// The cell texts kept while the table is rebuilt.
struct MasterTableStore {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> texts;

  const std::string& text(int row, int col) const { return texts[static_cast<size_t>(row) * cols + col]; }

  bool operator==(const MasterTableStore&) const = default;
};

// Everything the master table keeps between builds.
struct MasterTableState {
  MasterTable table;
  MasterTableStore store;
  int lastBuildNexp = 0;

  bool operator==(const MasterTableState&) const = default;
};

// The table's shape for a project.
struct MasterLayout {
  int nexp = 0;
  int nsp = 0;
  int nfe = 0;
  std::vector<int> sites;        // per species 1..nsp (index 0 unused)
  int extraFreeEnergySites = 0;  // X: extra sites of the free-energy species
  int extraSites = 0;            // A: extra sites of all species
  int freeEnergyRows = 0;        // m = 2 (Nfe + X)
  bool observableRows = false;   // some experiment measures per-site observables
  int rows = 0;
  int cols = 0;
  int linkColumn() const { return cols - 1; }
};

MasterLayout masterLayout(const ProjectModel& project);

// Whether experiment k (1-based) has a parameter line for table row r: every experiment has the
// free energies, only scans have the second variables, and an experiment has the observable rows
// of its own observable (one per site, or the start and end rows). The labels and the editor
// open a row's link cell by this rule.
bool rowHasLine(const ProjectModel& project, const MasterLayout& layout, int experiment, int row);
// How many experiments have a line for row r: a link means something only from two on.
int experimentsWithLine(const ProjectModel& project, const MasterLayout& layout, int row);

void resizeMasterTable(MasterTable& table, int rows, int cols);
void resizeMasterStore(MasterTableStore& store, int rows, int cols);

// The checks before a build: the message to show, empty when every experiment has a type and
// an observable.
std::string checkMasterTableInputs(const ProjectModel& project);

// Sets the counts, restores the cells from the store, empties the link patterns when there are
// fewer experiments than at the last build, and labels the table.
void buildMasterTable(MasterTableState& state, const ProjectModel& project);

// Headers, "N/A (leave blank)" and "Leave Blank" marks, column widths.
void labelMasterTable(MasterTable& table, const ProjectModel& project);

// Copies every data cell into the store, sized to the table.
void storeMasterTable(const MasterTable& table, MasterTableStore& store);

// Empties every cell, headers included.
void emptyMasterTable(MasterTable& table);

enum class MasterColumn { kHeader, kValue, kFix, kLink };
MasterColumn masterColumnKind(const MasterTable& table, int col);

// The fix mark after a click: empty becomes "F", "F" or "f" becomes empty, anything else stays.
// The message refusing a number typed with a comma in the box or cell named by `place`.
std::string commaRefusal(const std::string& place, const std::string& text);

std::string toggledFixMark(const std::string& text);

struct CellRange {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// Writes an edited text into every cell of the range, formatted by column: a value as
// "0.0000000E+00" (a text that is not a number as typed), a link pattern right-aligned in 10,
// a fix mark only when it is empty, "F" or "f". Second-variable rows take values and marks only
// for folding, pressure and temperature experiments, and link patterns whenever two or more
// experiments have the row's parameter, whatever the kinds of the others.
// A text with a comma is refused for value cells (nothing is written); the returned message
// names the cell. Empty when the text was committed.
std::string commitMasterCells(MasterTable& table, const ProjectModel& project, const CellRange& range,
                              const std::string& text);

}  // namespace talvorgui
