/*
 * Works out the master table's shape from the project and keeps its cells across rebuilds.
 * masterLayout turns species, sites and experiments into row and column counts, which rowHasLine
 * reads. buildMasterTable resizes the table to that layout, copies back the texts saved by
 * storeMasterTable and then relabels.
 */
#include <algorithm>

#include "project/master_table.h"

namespace talvorgui {

// Example: two free-energy species with 1 and 3 sites give X = 2 and m = 2 * (2 + 2) = 8; three
// experiments give 2 * 3 + 2 = 8 columns, and the link column is 7.
MasterLayout masterLayout(const ProjectModel& project) {
  MasterLayout layout;
  layout.nexp = project.nexp;
  layout.nsp = std::clamp(speciesCount(project), 0, kMaxSpecies);
  layout.nfe = std::clamp(freeEnergyCount(project), 0, layout.nsp);
  layout.sites.assign(layout.nsp + 1, 0);
  for (int s = 1; s <= layout.nsp; ++s) {
    layout.sites[s] = siteCount(project, s);
    layout.extraSites += layout.sites[s] - 1;
    if (s <= layout.nfe) layout.extraFreeEnergySites += layout.sites[s] - 1;
  }
  layout.freeEnergyRows = 2 * (layout.nfe + layout.extraFreeEnergySites);
  for (int k = 1; k <= layout.nexp; ++k) {
    const int observable = project.experiments[k - 1].observable;
    if (observable >= 0 && observable < kFirstFractionObservable) layout.observableRows = true;
  }
  // One observable row per site of every species, so that the rows and their headers agree
  // also when an element species has more than one site.
  const int observableRowCount = layout.observableRows ? layout.nsp + layout.extraSites : 2;
  layout.rows = 1 + layout.freeEnergyRows + observableRowCount;
  layout.cols = 2 * layout.nexp + 2;
  return layout;
}

// Up to m, odd rows are free energies, which every experiment has, and even rows are second
// variables, which only types from kFolding up have. Past m, a per-site observable covers every
// row, and any other observable only rows m + 1 and m + 2. Row 0 or an experiment out of range
// gives false.
bool rowHasLine(const ProjectModel& project, const MasterLayout& layout, int experiment, int row) {
  if (experiment < 1 || experiment > layout.nexp || row < 1 || row >= layout.rows) return false;
  const ExperimentSetup& setup = project.experiments[experiment - 1];
  const int m = layout.freeEnergyRows;
  if (row <= m) return row % 2 == 1 || setup.type >= kFolding;
  if (setup.observable >= 0 && setup.observable < kFirstFractionObservable) return true;
  return row <= m + 2;
}

int experimentsWithLine(const ProjectModel& project, const MasterLayout& layout, int row) {
  int count = 0;
  for (int k = 1; k <= layout.nexp; ++k) count += rowHasLine(project, layout, k, row) ? 1 : 0;
  return count;
}

// Keeps the overlapping top-left block of texts, shades and widths; a table of the same shape is
// left untouched.
void resizeMasterTable(MasterTable& table, int rows, int cols) {
  if (rows == table.rows && cols == table.cols) return;
  MasterTable resized;
  resized.rows = rows;
  resized.cols = cols;
  resized.texts.assign(static_cast<size_t>(rows) * cols, std::string());
  resized.shaded.assign(static_cast<size_t>(rows) * cols, false);
  resized.columnTwips.assign(cols, 0);
  const int keptRows = std::min(rows, table.rows);
  const int keptCols = std::min(cols, table.cols);
  for (int r = 0; r < keptRows; ++r) {
    for (int c = 0; c < keptCols; ++c) {
      resized.text(r, c) = table.text(r, c);
      resized.shaded[static_cast<size_t>(r) * cols + c] = table.isShaded(r, c);
    }
  }
  for (int c = 0; c < keptCols; ++c) resized.columnTwips[c] = table.columnTwips[c];
  // The link patterns belong to the last column whatever the number of experiments, so they
  // move with it instead of landing in an experiment's value column.
  if (table.cols > 1 && cols > 1 && cols != table.cols) {
    // Example: going from 6 to 8 columns empties the old link column 5, which becomes experiment
    // 3's value column, and moves its patterns to column 7. Going from 8 to 6, column 7 is gone
    // and its patterns land in column 5.
    for (int r = 0; r < keptRows; ++r) {
      if (table.cols - 1 < cols) resized.text(r, table.cols - 1).clear();
      resized.text(r, cols - 1) = table.text(r, table.cols - 1);
    }
  }
  table = std::move(resized);
}

void resizeMasterStore(MasterTableStore& store, int rows, int cols) {
  store.rows = rows;
  store.cols = cols;
  store.texts.assign(static_cast<size_t>(rows) * cols, std::string());
}

// Observables are checked for every experiment before any type, so only the first missing
// observable is reported, even when an earlier experiment lacks its type.
std::string checkMasterTableInputs(const ProjectModel& project) {
  for (int k = 1; k <= project.nexp; ++k)
    if (project.experiments[k - 1].observable == kNoObservable)
      return "There is an empty observable type for Expt #:" + std::to_string(k) + " Please fix before continuing.";
  for (int k = 1; k <= project.nexp; ++k)
    if (project.experiments[k - 1].type == kNoType)
      return "There is an empty experiment type for Expt #:" + std::to_string(k) + " Please fix before continuing.";
  return {};
}

void buildMasterTable(MasterTableState& state, const ProjectModel& project) {
  const MasterLayout layout = masterLayout(project);
  MasterTable& table = state.table;
  resizeMasterTable(table, layout.rows, layout.cols);
  // The "- 2" stops before the last column of the narrower table, so link patterns are never taken
  // from the store. An empty store gives negative counts and restores nothing.
  const int restoredRows = std::min(state.store.rows, table.rows) - 1;
  const int restoredCols = std::min(state.store.cols, table.cols) - 2;
  for (int r = 1; r <= restoredRows; ++r) {
    for (int c = 1; c <= restoredCols; ++c) {
      const std::string& stored = state.store.text(r, c);
      // Stored N/A marks come back empty; labelMasterTable marks again only the cells that still
      // do not apply.
      table.text(r, c) = stored == kNotApplicable ? std::string() : stored;
    }
  }
  // Fewer experiments than at the last build empty every link pattern; added experiments keep
  // them.
  if (state.lastBuildNexp > project.nexp)
    for (int r = 1; r < table.rows; ++r) table.text(r, table.cols - 1).clear();
  state.lastBuildNexp = project.nexp;
  labelMasterTable(table, project);
}

// Row 0 and column 0 stay empty in the store; the link column is copied along with the data.
void storeMasterTable(const MasterTable& table, MasterTableStore& store) {
  resizeMasterStore(store, table.rows, table.cols);
  for (int r = 1; r < table.rows; ++r)
    for (int c = 1; c < table.cols; ++c) store.texts[static_cast<size_t>(r) * store.cols + c] = table.text(r, c);
}

void emptyMasterTable(MasterTable& table) {
  std::fill(table.texts.begin(), table.texts.end(), std::string());
  std::fill(table.shaded.begin(), table.shaded.end(), false);
}

}  // namespace talvorgui
