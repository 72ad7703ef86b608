#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/desktop_limits.h"
#include "core/kernel_library.h"
#include "core/scan_setup.h"
#include "project/master_table.h"
#include "project/project_model.h"
#include "results/plot_primitives.h"

namespace talvorgui {

// The covariance window's logic: which parameters can be scanned, the kernel call of a
// confidence scan, reading its t.con and t.cov, the chi-square plot and the covariance table.

struct ScanPoint {
  double value = 0.0;
  double chi = 0.0;
};

struct ScanResult {
  std::array<double, kMaxExperiments + 1> level67{};  // per experiment e at e
  std::array<double, kMaxExperiments + 1> level9772{};
  std::array<std::vector<ScanPoint>, kMaxScanned + 1> points;  // t.con, per scanned parameter j at j
  std::vector<std::string> names;                              // t.cov: parameter r at r - 1
  // t.cov: per scanned parameter j, one column of parameter values per scan point.
  std::array<std::vector<std::vector<double>>, kMaxScanned + 1> columns;
  // Grid values whose refit failed, per scanned parameter j at j.
  std::array<std::vector<double>, kMaxScanned + 1> failed;
};

// One entry per experiment and per master-table row with a caption.
std::vector<ScanParameter> scanParameters(const MasterTable& master, int nexp);

// The answer-file line (1-based, in the block of the parameter's experiment) written for a
// master-table row, as the answer-file writer orders them; 0 when the row has no line there.
int answerLineOfRow(const ProjectModel& project, int experiment, int row);

// The rounded number of steps from lower to upper; -1 when delta is 0.
int scanStepCount(double lower, double upper, double delta);

struct ScanRange {
  double lower = 0.0;
  double upper = 0.0;
  double delta = 0.0;
};

// The eight arguments of a confidence scan; both logic-number lists carry the same numbers.
KernelCall scanCall(const std::vector<int>& logicNumbers, const std::vector<ScanRange>& ranges);

// The two levels of every experiment, from the call's output array.
void takeLevels(const KernelCall& call, int nexp, ScanResult& result);

// t.con: one block per scanned parameter, closed by a line holding "---".
void readConfidenceLines(const std::vector<std::string>& lines, int scanned, ScanResult& result);

// t.cov: the names block, then per scanned parameter its vectors up to "Confidence ".
void readCovarianceLines(const std::vector<std::string>& lines, int scanned, ScanResult& result);

struct ConfidencePlot {
  bool flat = false;  // all values equal: nothing to plot
  std::vector<PlotPrimitive> items;
};

// A further chi-square level, drawn dashed with its label at the right end of its line.
struct ExtraLevel {
  double value = 0.0;
  std::string label;
};

// Chi-square against the value of scanned parameter k, with the levels 0.67 and 0.9772 and,
// dashed beside them, `extra` levels that fall inside the plotted range. Grid values whose refit
// failed are left out of the curve and marked apart on the value axis with a grey cross.
ConfidencePlot confidencePlot(const ScanResult& result, int k, double level67, double level9772,
                              const std::vector<ExtraLevel>& extra = {});

struct CovarianceTable {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> texts;  // row-major
  std::vector<bool> hiddenRows;
  int highlightedRow = 0;  // 0 when none
  std::string& text(int row, int col) { return texts[static_cast<size_t>(row) * cols + col]; }
  const std::string& text(int row, int col) const { return texts[static_cast<size_t>(row) * cols + col]; }
};

// Every model parameter (rows) at every scan point of parameter k (columns); the row of the
// scanned parameter's logic number is highlighted.
CovarianceTable covarianceTable(const ScanResult& result, int k, int logicNumber);

}  // namespace talvorgui
