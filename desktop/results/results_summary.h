#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/desktop_limits.h"
#include "project/master_table.h"
#include "project/project_model.h"

namespace talvorgui {

// The outcome of one fit as the result file states it, and the results table (MSHFlexGrid2),
// which has the master table's rows, columns and labels and holds the fitted values.

// A value as the file writes it (trimmed, never reformatted) and its fixed mark, "F" or empty.
struct ResultValue {
  std::string value;
  std::string fixed;
  friend bool operator==(const ResultValue&, const ResultValue&) = default;
};

struct ExperimentResults {
  std::string chi;
  std::vector<ResultValue> first;   // free-energy entry i: deltaG or xsiteG
  std::vector<ResultValue> second;  // mslope, DeltaV or DeltaH; scans only
  std::vector<ResultValue> obs;
};

struct ResultsSummary {
  std::string iterations;
  std::string totalChi;
  std::string date;
  std::string time;
  std::string degreesOfFreedom;
  std::string fittedCount;
  std::string fixedCount;
  std::array<ExperimentResults, kMaxExperiments> experiments;  // experiment j at index j - 1
};

enum class ResultsStatus { kRead, kTooShort, kOverCapacity };

// Reads the result file's lines (line ends already stripped) by position: the counts of the
// project decide how many value lines each experiment has. A scan experiment lists, for each
// free-energy species, the energy lines of its sites and then the second variable of each site.
ResultsStatus readResultsSummary(const std::vector<std::string>& lines, const ProjectModel& project,
                                 ResultsSummary& summary);

// Sizes and labels the results table like the master table, the link column 3000 twips wide.
void buildResultsTable(MasterTable& results, const ProjectModel& project);

// Writes the values and fixed marks into the table, then every row's link pattern from the
// master table. False when the table is too small for the project's counts.
bool fillResultsTable(MasterTable& results, const ResultsSummary& summary, const ProjectModel& project,
                      const MasterTable& master);

// A simulation has no result file: the table shows the master table's values, cell for cell.
bool copyMasterIntoResults(MasterTable& results, const ProjectModel& project, const MasterTable& master);

}  // namespace talvorgui
