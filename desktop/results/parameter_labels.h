#pragma once

#include <map>
#include <string>
#include <vector>

#include "project/master_table.h"
#include "project/project_model.h"
#include "results/fit_summary_reader.h"

namespace talvorgui {

// Names for the kernel's logic numbers that a reader understands without the answer file: the
// parameter's kind, the species (formula) and site of its master-table row, and the experiments
// that share it, for example "deltaG P1L1, exp 1-3" or "Xval P, exp 2".

// Experiment numbers in ascending order, runs of three or more as a range: {1, 2, 3, 5} gives
// "1-3, 5", {1, 2} gives "1, 2".
std::string experimentRanges(std::vector<int> experiments);

struct ParameterLabel {
  std::string name;  // kind, species and site: "deltaG P1L1", "xsiteG P1L2 site 2", "Sval"
  std::vector<int> experiments;

  std::string experimentsText() const { return experimentRanges(experiments); }
  // The name and "exp " with the experiments; the name alone when no experiment is known.
  std::string text() const;
};

// The master-table row of every logic number, by the numbering the answer file gives its lines:
// the numbers of the last file written, or, when none was written yet, those the current table
// would be written with. Logic numbers that no row takes are absent.
std::map<int, int> logicNumberRows(const ProjectModel& project, const MasterTable& master);

// The formula of species `species` (1-based), its number when the formula is empty.
std::string speciesName(const ProjectModel& project, int species);

// The label of every parameter of the summary: kind and experiments as the summary states them,
// species and site from the parameter's master-table row.
std::map<int, ParameterLabel> parameterLabels(const ProjectModel& project, const MasterTable& master,
                                              const FitSummaryFile& summary);

}  // namespace talvorgui
