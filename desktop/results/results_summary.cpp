/*
 * Reads the fixed-column summary lines of a result file into a ResultsSummary and places those
 * values in the results table. readResultsSummary takes header fields from the first ten lines,
 * then for each experiment a heading, a chi line and one value line per site entry (two per entry
 * for scans) and per observable row. buildResultsTable empties and labels the table.
 * fillResultsTable then writes each experiment's values and fixed markers into its column pair,
 * while copyMasterIntoResults writes the master table's cells into the same rows. Both fill
 * functions end by copying the master's last-column text into the last column.
 */
#include "results/results_summary.h"

#include <algorithm>
#include <cctype>

#include "core/fixed_column.h"

namespace talvorgui {

namespace {

constexpr int kValueColumn = 38;
constexpr int kValueLength = 20;
constexpr int kResultsLinkTwips = 3000;

// Types from kFolding on are scans, which carry a second value for every entry.
bool isScan(int type) { return type >= kFolding; }

// Any occurrence of "fix", in any letter case, anywhere on the value line marks the value with
// "F".
bool mentionsFix(const std::string& line) {
  std::string lower(line);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("fix") != std::string::npos;
}

// The value lines of one experiment in file order, with where each one goes.
struct ValueLine {
  std::vector<ResultValue>* target;
  size_t index;
};

int observableRowCount(const MasterLayout& layout, int observable) {
  // Observables from kFirstFractionObservable on take two rows; the others take nsp + extraSites
  // rows.
  return observable >= kFirstFractionObservable ? 2 : layout.nsp + layout.extraSites;
}

// NG: one entry per site of every free-energy species.
int entryCount(const MasterLayout& layout) { return layout.freeEnergyRows / 2; }

}  // namespace

ResultsStatus readResultsSummary(const std::vector<std::string>& lines, const ProjectModel& project,
                                 ResultsSummary& summary) {
  const MasterLayout layout = masterLayout(project);
  summary = ResultsSummary();
  if (lines.size() < 11) return ResultsStatus::kTooShort;
  summary.iterations = fieldAt(lines[0], 25, 4);
  summary.totalChi = fieldAt(lines[1], 19, 17);
  summary.date = fieldAt(lines[5], 24, 15);
  summary.time = fieldAt(lines[6], 10, 15);
  summary.degreesOfFreedom = fieldAt(lines[7], 29, 20);
  summary.fittedCount = fieldAt(lines[8], 40, 20);
  summary.fixedCount = fieldAt(lines[9], 36, 20);

  const int entries = entryCount(layout);
  if (entries > kMaxResultEntries) return ResultsStatus::kOverCapacity;
  size_t next = 11;
  for (int j = 1; j <= layout.nexp; ++j) {
    const ExperimentSetup& setup = project.experiments[j - 1];
    ExperimentResults& results = summary.experiments[j - 1];
    const int observables = observableRowCount(layout, setup.observable);
    if (observables > kMaxObservableRows) return ResultsStatus::kOverCapacity;
    // Fresh vectors for each experiment; second stays empty for a non-scan experiment, so
    // fillResultsTable writes no even rows for it.
    results.first.assign(entries, {});
    if (isScan(setup.type)) results.second.assign(entries, {});
    results.obs.assign(observables, {});

    // Example: a scan with species of 2 and 1 sites gives the order first[0], first[1], second[0],
    // second[1], first[2], second[2], then the obs rows.
    std::vector<ValueLine> order;
    size_t entry = 0;
    for (int s = 1; s <= layout.nfe; ++s) {
      for (int site = 0; site < layout.sites[s]; ++site) order.push_back({&results.first, entry + site});
      if (isScan(setup.type))
        for (int site = 0; site < layout.sites[s]; ++site) order.push_back({&results.second, entry + site});
      entry += layout.sites[s];
    }
    for (int r = 0; r < observables; ++r) order.push_back({&results.obs, static_cast<size_t>(r)});

    if (next + 2 + order.size() > lines.size()) return ResultsStatus::kTooShort;
    ++next;  // the experiment's heading
    results.chi = fieldAt(lines[next++], 19, 20);
    for (const ValueLine& value : order) {
      const std::string& line = lines[next++];
      (*value.target)[value.index] = {fieldAt(line, kValueColumn, kValueLength), mentionsFix(line) ? "F" : ""};
    }
  }
  return ResultsStatus::kRead;
}

void buildResultsTable(MasterTable& results, const ProjectModel& project) {
  // Cells kept from the last display would stand under new labels when the shape changed.
  emptyMasterTable(results);
  labelMasterTable(results, project);
  // Guarded because a table without columns has no last column to widen.
  if (results.cols > 0) results.columnTwips[results.cols - 1] = kResultsLinkTwips;
}

namespace {

// A master table not built yet has no patterns to give; its rows read as empty.
void copyLinkPatterns(MasterTable& results, const MasterTable& master) {
  const int link = results.cols - 1;
  // Row 0 holds the labels and is left alone; rows past the master's end are blanked.
  for (int r = 1; r < results.rows; ++r)
    results.text(r, link) = r < master.rows && master.cols > 0 ? trimmed(master.text(r, master.cols - 1)) : "";
}

}  // namespace

bool fillResultsTable(MasterTable& results, const ResultsSummary& summary, const ProjectModel& project,
                      const MasterTable& master) {
  const MasterLayout layout = masterLayout(project);
  // Experiment j writes column 2j-1 with the value and 2j with the marker. Entry i goes to row
  // 2i+1 and its second value to row 2i+2. With ng = 3, observable 0 lands on row 7.
  if (results.rows < layout.rows || results.cols < layout.cols) return false;
  const int ng = entryCount(layout);
  for (int j = 1; j <= layout.nexp; ++j) {
    const ExperimentResults& experiment = summary.experiments[j - 1];
    const auto put = [&](int row, const ResultValue& value) {
      // A row past the table returns false; cells written before it stay, and the link column is
      // not copied.
      if (row >= results.rows) return false;
      results.text(row, 2 * j - 1) = value.value;
      results.text(row, 2 * j) = value.fixed;
      return true;
    };
    for (size_t i = 0; i < experiment.first.size(); ++i)
      if (!put(2 * static_cast<int>(i) + 1, experiment.first[i])) return false;
    for (size_t i = 0; i < experiment.second.size(); ++i)
      if (!put(2 * static_cast<int>(i) + 2, experiment.second[i])) return false;
    for (size_t i = 0; i < experiment.obs.size(); ++i)
      if (!put(2 * ng + static_cast<int>(i) + 1, experiment.obs[i])) return false;
  }
  copyLinkPatterns(results, master);
  return true;
}

// The rows come from the project rather than from a read summary, so the master's cells are copied
// even when no results were read. Both tables must match the layout.
bool copyMasterIntoResults(MasterTable& results, const ProjectModel& project, const MasterTable& master) {
  const MasterLayout layout = masterLayout(project);
  if (results.rows < layout.rows || results.cols < layout.cols) return false;
  if (master.rows < layout.rows || master.cols < layout.cols) return false;
  const int ng = entryCount(layout);
  for (int j = 1; j <= layout.nexp; ++j) {
    const ExperimentSetup& setup = project.experiments[j - 1];
    std::vector<int> rows;
    for (int i = 1; i <= ng; ++i) {
      rows.push_back(2 * i - 1);
      if (isScan(setup.type)) rows.push_back(2 * i);
    }
    for (int i = 1; i <= observableRowCount(layout, setup.observable); ++i) rows.push_back(2 * ng + i);
    for (int row : rows) {
      if (row >= results.rows) return false;
      results.text(row, 2 * j - 1) = master.text(row, 2 * j - 1);
      results.text(row, 2 * j) = master.text(row, 2 * j);
    }
  }
  copyLinkPatterns(results, master);
  return true;
}

}  // namespace talvorgui
