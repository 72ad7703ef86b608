/*
 * Prepares the kernel's confidence scans, reads back their output and draws the results.
 * scanParameters and answerLineOfRow tie master-table rows to scannable parameters and answer-file
 * lines, and scanCall packs the chosen logic numbers and ranges into a KernelCall. takeLevels,
 * readConfidenceLines and readCovarianceLines fill a ScanResult from the call's levels and the
 * kernel's text, read by fixed columns. confidencePlot and covarianceTable then turn one scanned
 * parameter k of that result into plot primitives and a table.
 */
#include "results/confidence_scan.h"

#include <algorithm>
#include <cmath>

#include "core/fixed_column.h"
#include "core/format_pattern.h"

namespace talvorgui {

namespace {

constexpr PaletteColour kRed{255, 0, 0};
constexpr PaletteColour kBlue{0, 0, 255};
constexpr PaletteColour kGreen{0, 255, 0};
constexpr PaletteColour kGrey{128, 128, 128};
constexpr int kVectorFields = 5;  // numbers per line of t.cov

// Every type numbered kFolding or above counts as a scan.
bool isScan(int type) { return type >= kFolding; }

}  // namespace

// Lists every captioned master row (row 0 skipped) once per experiment, experiment by experiment:
// a caption "K1" with nexp 2 gives "K1 for Expt: 1" and later "K1 for Expt: 2".
std::vector<ScanParameter> scanParameters(const MasterTable& master, int nexp) {
  std::vector<ScanParameter> list;
  for (int i = 1; i <= nexp; ++i) {
    for (int j = 1; j < master.rows; ++j) {
      const std::string& caption = master.text(j, 0);
      if (!caption.empty()) list.push_back({caption + " for Expt: " + std::to_string(i), i, j});
    }
  }
  return list;
}

int answerLineOfRow(const ProjectModel& project, int experiment, int row) {
  const MasterLayout layout = masterLayout(project);
  const ExperimentSetup& setup = project.experiments[experiment - 1];
  std::vector<int> rows;
  int before = 0;
  for (int s = 1; s <= layout.nfe; ++s) {
    for (int j = 1; j <= layout.sites[s]; ++j) rows.push_back(2 * (before + j) - 1);
    if (isScan(setup.type))
      for (int j = 1; j <= layout.sites[s]; ++j) rows.push_back(2 * (before + j));
    before += layout.sites[s];
  }
  const int m = layout.freeEnergyRows;
  // Fraction observables take just the two rows after the free-energy rows; others run to the
  // table's last row.
  const int last = setup.observable >= kFirstFractionObservable ? m + 2 : layout.rows - 1;
  for (int r = m + 1; r <= last; ++r) rows.push_back(r);
  for (size_t p = 0; p < rows.size(); ++p)
    if (rows[p] == row) return static_cast<int>(p) + 1;
  return 0;
}

int scanStepCount(double lower, double upper, double delta) {
  // A zero delta gives -1 instead of dividing by zero; otherwise the quotient is rounded, 0 to 1
  // by 0.1 giving 10 steps.
  if (delta == 0.0) return -1;
  return static_cast<int>(std::lround((upper - lower) / delta));
}

KernelCall scanCall(const std::vector<int>& logicNumbers, const std::vector<ScanRange>& ranges) {
  KernelCall call;
  call.mode = 1;
  call.scanCount = static_cast<int32_t>(logicNumbers.size());
  for (size_t i = 0; i < logicNumbers.size() && i < call.scanLogic.size(); ++i) {
    call.scanLogic[i] = logicNumbers[i];
    call.scanLogicAgain[i] = logicNumbers[i];
    call.ranges[3 * i] = ranges[i].lower;
    call.ranges[3 * i + 1] = ranges[i].upper;
    call.ranges[3 * i + 2] = ranges[i].delta;
  }
  return call;
}

void takeLevels(const KernelCall& call, int nexp, ScanResult& result) {
  for (int e = 1; e <= nexp; ++e) {
    // The call holds the first level set from index 0 and the second from index 100; results are
    // indexed by experiment from 1.
    result.level67[e] = call.levels[e - 1];
    result.level9772[e] = call.levels[100 + e - 1];
  }
}

// Each scanned parameter's points run to a line containing "---"; value and chi-square are 15-wide
// fields at columns 34 and 49. Parameters past the end of the lines get empty lists.
void readConfidenceLines(const std::vector<std::string>& lines, int scanned, ScanResult& result) {
  size_t next = 0;
  for (int j = 1; j <= scanned; ++j) {
    result.points[j].clear();
    for (; next < lines.size(); ++next) {
      if (lines[next].find("---") != std::string::npos) {
        ++next;
        break;
      }
      result.points[j].push_back(
          {leadingNumber(fieldAt(lines[next], 34, 15)), leadingNumber(fieldAt(lines[next], 49, 15))});
    }
  }
}

// A names section ending at "---" comes first, then each scanned parameter's vectors, five 12-wide
// numbers a line at columns 1, 14, 27, 40 and 53, until a line containing "Confidence ". With 7
// names, two lines make one column and the last three fields of the second are not read.
void readCovarianceLines(const std::vector<std::string>& lines, int scanned, ScanResult& result) {
  size_t next = 0;
  result.names.clear();
  for (; next < lines.size(); ++next) {
    if (lines[next].find("---") != std::string::npos) {
      ++next;
      break;
    }
    result.names.push_back(fieldAt(lines[next], 26, 30));
  }
  const int k = static_cast<int>(result.names.size());
  for (int i = 1; i <= scanned; ++i) {
    auto& columns = result.columns[i];
    columns.clear();
    // Declared per parameter, so a column left short when its section ends is dropped.
    std::vector<double> column;
    for (; next < lines.size(); ++next) {
      if (lines[next].find("Confidence ") != std::string::npos) {
        ++next;
        break;
      }
      for (int f = 0; f < kVectorFields && static_cast<int>(column.size()) < k; ++f)
        column.push_back(leadingNumber(fieldAt(lines[next], 1 + 13 * f, 12)));
      if (static_cast<int>(column.size()) >= k) {
        columns.push_back(std::move(column));
        column.clear();
      }
    }
  }
}

// Failed points are left out of the curve, but their values still widen the x range so their
// crosses fit; no points left, or a single x, gives a flat plot.
ConfidencePlot confidencePlot(const ScanResult& result, int k, double level67, double level9772,
                              const std::vector<ExtraLevel>& extra) {
  ConfidencePlot plot;
  const std::vector<double>& failed = result.failed[k];
  // The kernel writes grid values in single precision: a failed value matches its point to that.
  const auto isFailed = [&failed](double value) {
    return std::any_of(failed.begin(), failed.end(), [value](double f) {
      return std::abs(f - value) <= 1e-6 * std::max({1.0, std::abs(f), std::abs(value)});
    });
  };
  std::vector<ScanPoint> points;
  for (const ScanPoint& p : result.points[k])
    if (!isFailed(p.value)) points.push_back(p);
  if (points.empty()) {
    plot.flat = true;
    return plot;
  }
  double xmin = points[0].value, xmax = xmin, cmin = points[0].chi, cmax = cmin;
  for (const ScanPoint& p : points) {
    xmin = std::min(xmin, p.value);
    xmax = std::max(xmax, p.value);
    cmin = std::min(cmin, p.chi);
    cmax = std::max(cmax, p.chi);
  }
  for (double f : failed) {
    xmin = std::min(xmin, f);
    xmax = std::max(xmax, f);
  }
  if (xmax == xmin) {
    plot.flat = true;
    return plot;
  }
  auto& out = plot.items;
  out.push_back(plotLine(150, 75, 150, 950, 2, kBlack));
  out.push_back(plotLine(125, 100, 950, 100, 2, kBlack));
  // Raising cmax half a percent keeps mapY from dividing by zero when every chi-square is the same
  // nonzero value.
  cmax *= 1.005;
  // x maps xmin..xmax onto 150..950 and chi-square cmin..cmax onto 100..950, so the middle of the
  // x range lands at 550.
  const auto mapX = [&](double x) { return 150 + 800 * (x - xmin) / (xmax - xmin); };
  const auto mapY = [&](double c) { return 100 + 850 * (c - cmin) / (cmax - cmin); };
  for (size_t p = 1; p < points.size(); ++p)
    out.push_back(plotLine(mapX(points[p - 1].value), mapY(points[p - 1].chi), mapX(points[p].value),
                           mapY(points[p].chi), 2, kBlack));
  for (const ScanPoint& p : points) out.push_back(plotDot(mapX(p.value), mapY(p.chi), 5, kRed));
  for (double f : failed) {
    out.push_back(plotLine(mapX(f) - 12, 88, mapX(f) + 12, 112, 2, kGrey));
    out.push_back(plotLine(mapX(f) - 12, 112, mapX(f) + 12, 88, 2, kGrey));
  }

  const double high = 1.05 * cmax;
  const double low = 0.95 * cmin;
  struct Level {
    double value;
    PaletteColour colour;
    double highTextY;
    double lowTextY;
  };
  for (const Level& level : {Level{level67, kBlue, 900, 75}, Level{level9772, kGreen, 950, 50}}) {
    // A level more than 5% outside the chi-square range is named as text instead of drawn.
    if (level.value > high) {
      out.push_back(plotText(300, level.highTextY, "Out of Bounds: High", level.colour));
    } else if (level.value < low) {
      out.push_back(plotText(450, level.lowTextY, "Out of Bounds: Low", level.colour));
    } else {
      out.push_back(plotLine(150, mapY(level.value), 950, mapY(level.value), 2, level.colour));
    }
  }
  // Labels side by side from the right, so that two levels close together stay readable.
  double labelX = 880;
  for (const ExtraLevel& level : extra) {
    // Extra levels outside the band get neither line nor label; the negated test also drops NaN.
    if (!(level.value >= low && level.value <= high)) continue;
    PlotPrimitive line = plotLine(150, mapY(level.value), 950, mapY(level.value), 1, kBlack);
    line.dashed = true;
    out.push_back(line);
    out.push_back(plotText(labelX, mapY(level.value) + 30, level.label));
    labelX -= 80;
  }
  for (int t = 1; t <= 10; ++t) {
    // Ten ticks a side, x every 80 units from 230 to 950 and chi-square every 85 from 185 to 950,
    // with eleven labels each.
    out.push_back(plotLine(150 + 80 * t, 100, 150 + 80 * t, 90, 2, kBlack));
    out.push_back(plotLine(150, 100 + 85 * t, 130, 100 + 85 * t, 2, kBlack));
  }
  std::vector<double> xs;
  std::vector<double> chis;
  for (int t = 0; t <= 10; ++t) {
    xs.push_back(xmin + t * (xmax - xmin) / 10);
    chis.push_back(cmin + t * (cmax - cmin) / 10);
  }
  const std::vector<std::string> xTexts = distinctTickLabels(xs, "###0.0#");
  const std::vector<std::string> chiTexts = distinctTickLabels(chis, "###0.0000");
  for (int t = 0; t <= 10; ++t) {
    out.push_back(plotText(150 + 80 * t - 35, 80, xTexts[t]));
    out.push_back(plotText(10, 120 + 85 * t, chiTexts[t]));
  }
  return plot;
}

CovarianceTable covarianceTable(const ScanResult& result, int k, int logicNumber) {
  CovarianceTable table;
  const auto& columns = result.columns[k];
  const int names = static_cast<int>(result.names.size());
  // Row 0 and column 0 are headers; every column holds names.size() values, as readCovarianceLines
  // keeps only complete columns.
  table.rows = names + 1;
  table.cols = static_cast<int>(columns.size()) + 1;
  table.texts.assign(static_cast<size_t>(table.rows) * table.cols, std::string());
  table.hiddenRows.assign(table.rows, false);
  for (int c = 1; c < table.cols; ++c) {
    const auto& points = result.points[k];
    // Columns without a scan point get no chi-square header.
    if (c <= static_cast<int>(points.size()))
      table.text(0, c) = "chisq: " + formatPattern(points[c - 1].chi, "###0.0###");
  }
  for (int r = 1; r <= names; ++r) {
    table.text(r, 0) = result.names[r - 1];
    table.hiddenRows[r] = result.names[r - 1].empty();
    for (int c = 1; c < table.cols; ++c) table.text(r, c) = formatPattern(columns[c - 1][r - 1], "####0.0######");
  }
  // The logic number is highlighted only when it names an existing row; otherwise 0.
  table.highlightedRow = logicNumber >= 1 && logicNumber <= names ? logicNumber : 0;
  return table;
}

}  // namespace talvorgui
