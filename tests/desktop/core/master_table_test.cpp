/*
 * Checks the master table built from a project model. It has one header row, a row per species
 * site each followed by a second row, then the observable rows. Its columns are labels, then value
 * and Fix for each experiment, and a final link pattern. Cells are committed through
 * commitMasterCells and kept in a store across rebuilds, and the inputs are checked before a
 * build.
 */
#include "project/master_table.h"

#include <gtest/gtest.h>

using namespace talvorgui;

namespace {

// Two elements M and D; species M1D1 with two sites, M1D2 with one, then the free elements.
// Experiment types and observables as given.
ProjectModel sitesProject(std::vector<int> types, std::vector<int> observables) {
  ProjectModel project = defaultProjectModel();
  project.nspText = "4";
  project.neleText = "2";
  setNumberOfExperiments(project, static_cast<int>(types.size()));
  EXPECT_EQ(activateModel(project), "");
  project.species[0].sites.text = "2";
  project.species[1].stoich[1].text = "2";
  showModel(project);
  for (size_t k = 0; k < types.size(); ++k) {
    setExperimentType(project, static_cast<int>(k) + 1, types[k]);
    setObservable(project, static_cast<int>(k) + 1, observables[k]);
  }
  return project;
}

std::vector<std::string> column(const MasterTable& table, int col) {
  std::vector<std::string> texts;
  for (int r = 0; r < table.rows; ++r) texts.push_back(table.text(r, col));
  return texts;
}

// Experiment k has its value in column 2k - 1 and its Fix in 2k, so two experiments give six
// columns with the link pattern last.
TEST(MasterTableTest, RowsAndHeadersFollowSitesAndTypes) {
  const ProjectModel project = sitesProject({kTitrationFirst, kFolding}, {0, 0});
  MasterTableState state;
  resizeMasterStore(state.store, 2, 2);
  buildMasterTable(state, project);
  // 1 header + 2 x (2 species + 1 extra site) + observable rows for 4 species + 1 extra site.
  EXPECT_EQ(state.table.rows, 12);
  EXPECT_EQ(state.table.cols, 6);
  EXPECT_EQ(
      column(state.table, 0),
      (std::vector<std::string>{"", "M1D1  Site: 1", "mslope:M1D1  Site: 1", "M1D1  Site: 2", "mslope:M1D1  Site: 2",
                                "M1D2  Site: 1", "mslope:M1D2  Site: 1", "OBS: M1D1 Site: 1", "OBS: M1D1 Site: 2",
                                "OBS: M1D2 Site: 1", "OBS: M1 Site: 1", "OBS: D1 Site: 1"}));
  EXPECT_EQ(state.table.text(0, 1), "Exp. # 1 Type: Titr");
  EXPECT_EQ(state.table.text(0, 2), "Fix");
  EXPECT_EQ(state.table.text(0, 3), "Exp. # 2 Type: Fold");
  EXPECT_EQ(state.table.text(0, 5), "Link Pattern:");
  // The second rows do not apply to the titration and take no link, and are shaded in the
  // titration's column, while the folding experiment leaves them empty for input.
  for (int row : {2, 4, 6}) {
    EXPECT_EQ(state.table.text(row, 1), kNotApplicable);
    EXPECT_TRUE(state.table.isShaded(row, 1));
    EXPECT_EQ(state.table.text(row, 5), kNotApplicable);
    EXPECT_EQ(state.table.text(row, 3), "");
  }
  EXPECT_EQ(state.table.columnTwips[0], 2700);
  EXPECT_EQ(state.table.columnTwips[5], 1400);
}

// With titrations only, the second rows remain but lose their labels.
TEST(MasterTableTest, TitrationsOnlyLeaveTheSecondRowsUnheaded) {
  const ProjectModel project = sitesProject({kTitrationFirst, kTitrationSecond}, {0, 1});
  MasterTableState state;
  buildMasterTable(state, project);
  EXPECT_EQ(state.table.text(1, 0), "M1D1  Site: 1");
  EXPECT_EQ(state.table.text(2, 0), "");
}

// Fraction observables replace the five observable rows with start and end rows, so 1 + 6 + 2 = 9
// rows.
TEST(MasterTableTest, FractionObservablesGiveStartAndEndRows) {
  const ProjectModel project = sitesProject({kPressure, kTemperature}, {3, 4});
  MasterTableState state;
  buildMasterTable(state, project);
  ASSERT_EQ(state.table.rows, 9);
  EXPECT_EQ(state.table.text(7, 0), "SValue or M1D1");
  EXPECT_EQ(state.table.text(8, 0), "EValue or M1D1  Site: 2");
  // The last experiment of a scan type names the second variables.
  EXPECT_EQ(state.table.text(2, 0), "DeltaH:M1D1  Site: 1");
}

// Commits return an error text, empty on success; value cells take the 0.0000000E+00 form and link
// cells are right-aligned to ten places.
TEST(MasterTableTest, CommitFormatsByColumnAndRefusesInapplicableCells) {
  const ProjectModel project = sitesProject({kTitrationFirst, kFolding}, {0, 0});
  MasterTableState state;
  buildMasterTable(state, project);
  MasterTable& table = state.table;
  commitMasterCells(table, project, {1, 1, 1, 1}, "2.5");
  EXPECT_EQ(table.text(1, 1), "2.5000000E+00");
  commitMasterCells(table, project, {1, 1, 1, 1}, "-1e-3");
  EXPECT_EQ(table.text(1, 1), "-1.0000000E-03");
  EXPECT_EQ(commitMasterCells(table, project, {1, 5, 1, 5}, "1,2"), "");
  EXPECT_EQ(table.text(1, 5), "       1,2");
  // A comma in a value would be read as a thousands separator (4,5 as 45): refused, and the
  // message names the cell.
  const std::string refused = commitMasterCells(table, project, {1, 1, 1, 1}, "4,5");
  EXPECT_EQ(table.text(1, 1), "-1.0000000E-03");
  EXPECT_EQ(
      refused.rfind("Master table, row 1 (" + table.text(1, 0) + "), column " + table.text(0, 1) + ": \"4,5\"", 0), 0u)
      << refused;
  // Anything in the Fix column but the mark leaves it empty, and toggledFixMark switches between
  // empty and "F".
  commitMasterCells(table, project, {1, 2, 1, 2}, "X");
  EXPECT_EQ(table.text(1, 2), "");
  commitMasterCells(table, project, {1, 2, 1, 2}, toggledFixMark(table.text(1, 2)));
  EXPECT_EQ(table.text(1, 2), "F");
  commitMasterCells(table, project, {1, 2, 1, 2}, toggledFixMark(table.text(1, 2)));
  EXPECT_EQ(table.text(1, 2), "");
  // A selection dragged upwards and leftwards reaches the same cells.
  commitMasterCells(table, project, {2, 3, 1, 1}, "7");
  EXPECT_EQ(table.text(1, 1), "7.0000000E+00");
  EXPECT_EQ(table.text(2, 1), kNotApplicable);
  EXPECT_EQ(table.text(2, 3), "7.0000000E+00");
  // A second row that only one experiment has takes no link pattern.
  commitMasterCells(table, project, {2, 5, 2, 5}, "1,2");
  EXPECT_EQ(table.text(2, 5), kNotApplicable);
}

// Values reach a rebuilt table through the store, so the table is stored before the project
// changes; the link column moves between 7 and 9 as the experiments go from three to four.
TEST(MasterTableTest, StoreKeepsValuesAcrossRebuildsButNotStaleLinks) {
  ProjectModel project = sitesProject({kFolding, kFolding, kFolding, kFolding}, {0, 0, 0, 0});
  MasterTableState state;
  buildMasterTable(state, project);
  commitMasterCells(state.table, project, {1, 1, 1, 1}, "1.5");
  commitMasterCells(state.table, project, {1, state.table.cols - 1, 3, state.table.cols - 1}, "1,2,3,4");
  storeMasterTable(state.table, state.store);

  // Dropping experiment 4 clears every link cell, the "1,2,3,4" pattern among them, while the
  // value in row 1 survives.
  setNumberOfExperiments(project, 3);
  buildMasterTable(state, project);
  EXPECT_EQ(state.table.text(1, 1), "1.5000000E+00");
  for (int r = 1; r < state.table.rows; ++r) EXPECT_EQ(state.table.text(r, state.table.cols - 1), "") << r;

  commitMasterCells(state.table, project, {1, 7, 2, 7}, "1,2");
  storeMasterTable(state.table, state.store);
  setNumberOfExperiments(project, 4);
  setExperimentType(project, 4, kFolding);
  setObservable(project, 4, 0);
  buildMasterTable(state, project);
  // The "1,2" links move with the link column to 9, and column 7, now experiment 4's value, starts
  // empty.
  EXPECT_EQ(state.table.text(1, 9), "       1,2");
  EXPECT_EQ(state.table.text(2, 9), "       1,2");
  EXPECT_EQ(state.table.text(1, 7), "");
}

// With both faults present, the empty observable of experiment 1 is reported, not the empty type
// of experiment 2.
TEST(MasterTableTest, BuildChecksObservableThenType) {
  ProjectModel project = sitesProject({kFolding, kFolding}, {0, 0});
  project.experiments[1].type = kNoType;
  EXPECT_EQ(checkMasterTableInputs(project),
            "There is an empty experiment type for Expt #:2 Please fix before continuing.");
  project.experiments[0].observable = kNoObservable;
  EXPECT_EQ(checkMasterTableInputs(project),
            "There is an empty observable type for Expt #:1 Please fix before continuing.");
}

}  // namespace
