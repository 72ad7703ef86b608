/*
 * Reads the result files beside an answer file into FigureData and ProfileFigure, and supplies the
 * axis-title, tick-text and CSV helpers used by the plot and export code. readFigureData finds the
 * .crv and .tmp files by base name and parses the model-curve blocks with parseModelCurves. It
 * then fills each experiment's data points from the fit-plot data, keyed by experiment number, and
 * its sigmas from the data file listed at the same position in the answer file. readProfiles
 * groups the confidence-limit rows of the JSON summary by logic number and pairs the j-th group
 * with the .con scan points. All numbers go through from_chars, so the decimal point is "."
 * whatever the locale.
 */
#include "figure/figure_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "core/fixed_column.h"
#include "core/text_file.h"
#include "results/confidence_scan.h"
#include "results/fit_plot.h"
#include "results/result_files.h"

namespace talvorgui {

namespace {

namespace fs = std::filesystem;

// Splits on any run of whitespace; a blank line gives an empty vector.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A number in "." notation whatever the locale; false for anything else.
bool parseNumber(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars does not accept a leading '+', so it is stepped over: "+1.5" reads as 1.5.
  if (first != last && *first == '+') ++first;
  const auto result = std::from_chars(first, last, value);
  // The whole text must be consumed and the value finite, so "1.5x", "inf" and "nan" are all
  // rejected.
  return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// Returns the word after the first occurrence of `key`, or an empty string when the key is absent
// or is the last word; for example, "points" in {"Experiment","2","points","40"} gives "40".
std::string wordAfter(const std::vector<std::string>& items, const std::string& key) {
  for (size_t i = 0; i + 1 < items.size(); ++i)
    if (items[i] == key) return items[i + 1];
  return {};
}

// The data-file paths of the answer file's experiments, in order.
std::vector<fs::path> dataFilePaths(const fs::path& answerFile) {
  std::vector<std::string> lines;
  std::vector<fs::path> out;
  if (!readTextLines(answerFile, lines)) return out;
  for (const std::string& line : lines) {
    // The name is everything after the 9 characters of "Filename:"; only trailing spaces are
    // trimmed, and an all-blank name becomes empty.
    const size_t at = line.find("Filename:");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + 9);
    const size_t last = name.find_last_not_of(' ');
    name = last == std::string::npos ? std::string() : name.substr(0, last + 1);
    fs::path path(name);
    if (path.is_relative()) path = answerFile.parent_path() / path;
    // The position in this list is what ties a path to its experiment: readFigureData takes entry
    // number-1.
    out.push_back(path);
  }
  return out;
}

// The third item of every line of a data file: the standard deviation of its point.
bool readSigmas(const fs::path& path, size_t points, std::vector<double>& sigma) {
  std::vector<std::string> lines;
  if (!readTextLines(path, lines)) return false;
  sigma.clear();
  for (std::string line : lines) {
    // Commas become spaces, so "1,2,0.1" and "1 2 0.1" both yield three items.
    std::replace(line.begin(), line.end(), ',', ' ');
    const std::vector<std::string> items = words(line);
    if (items.empty()) continue;
    double s = 0.0;
    // One line without a positive third number fails the whole file, so sigmas are never partly
    // filled.
    if (items.size() < 3 || !parseNumber(items[2], s) || !(s > 0.0)) return false;
    sigma.push_back(s);
  }
  // The line count must equal the number of plotted points; any mismatch leaves the experiment
  // without error bars.
  return sigma.size() == points;
}

bool isTitration(const std::string& type) { return type == "prot" || type == "lig1" || type == "lig2"; }

}  // namespace

bool parseModelCurves(const std::vector<std::string>& lines, const std::string& fileName, FigureData& data,
                      std::string& error) {
  // Starts from an empty result; on failure `data` keeps only the blocks completed before the bad
  // line.
  data = FigureData();
  const auto fail = [&](size_t line, const std::string& cause) {
    error = fileName + ", line " + std::to_string(line + 1) + ": " + cause;
    return false;
  };
  if (lines.empty() || lines[0].find("Model curves of") == std::string::npos)
    return fail(0, "not a model-curve file (\"Model curves of\" expected)");
  size_t i = 1;
  // Each block is a header line, a column-name line, then exactly `points` rows; blank lines are
  // skipped only between blocks.
  while (i < lines.size()) {
    const std::vector<std::string> head = words(lines[i]);
    if (head.empty()) {
      ++i;
      continue;
    }
    if (head[0] != "Experiment" || head.size() < 4) return fail(i, "an experiment header line expected");
    FigureExperiment e;
    double number = 0.0;
    double count = 0.0;
    // The count is read as a double and truncated: "points 12" gives 12, and a negative count is
    // rejected.
    if (!parseNumber(head[1], number) || !parseNumber(wordAfter(head, "points"), count) || count < 0.0)
      return fail(i, "experiment number and point count expected");
    const int points = static_cast<int>(count);
    e.number = static_cast<int>(number);
    e.type = wordAfter(head, "type");
    e.observable = wordAfter(head, "observable");
    e.unit = wordAfter(head, "unit");
    const size_t file = lines[i].find(" file ");
    // Everything after the first " file " up to the end of the line, so a file name containing
    // spaces stays whole.
    e.dataFile = file == std::string::npos ? std::string() : lines[i].substr(file + 6);
    e.label = fileNamePart(e.dataFile);
    if (++i >= lines.size()) return fail(i, "column names expected");
    const std::vector<std::string> names = words(lines[i]);
    if (names.size() < 2 || names[0] != "x" || names[1] != "signal") return fail(i, "columns x and signal expected");
    // Columns after x and signal become fraction columns in file order; the rows below fill them
    // by the same index.
    for (size_t c = 2; c < names.size(); ++c) e.fractions.push_back({names[c], {}});
    for (int p = 0; p < points; ++p) {
      if (++i >= lines.size()) return fail(i, "the file ends inside experiment " + std::to_string(e.number));
      const std::vector<std::string> items = words(lines[i]);
      // Every row must hold exactly as many numbers as there are column names.
      if (items.size() != names.size()) return fail(i, std::to_string(names.size()) + " numbers expected");
      std::vector<double> row(items.size());
      for (size_t c = 0; c < items.size(); ++c)
        if (!parseNumber(items[c], row[c])) return fail(i, "\"" + items[c] + "\" is not a number");
      e.curveX.push_back(row[0]);
      e.curveSignal.push_back(row[1]);
      for (size_t c = 2; c < row.size(); ++c) e.fractions[c - 2].values.push_back(row[c]);
    }
    // Steps past the block's last row to the next header or blank line.
    ++i;
    data.experiments.push_back(std::move(e));
  }
  if (data.experiments.empty()) return fail(0, "no experiment");
  return true;
}

bool readFigureData(const fs::path& answerFile, FigureData& data, std::string& error) {
  const std::string base = answerFileBase(answerFile.string());
  const fs::path crv = existingIgnoringCase(base + ".crv");
  const fs::path tmp = existingIgnoringCase(base + ".tmp");
  std::vector<std::string> lines;
  // Both files are checked before either is read, so the message names the first one missing.
  for (const fs::path& needed : {crv, tmp}) {
    std::error_code ec;
    if (!fs::exists(needed, ec)) {
      error = "The result file " + needed.string() + " is missing: analyse the project and copy its results first.";
      return false;
    }
  }
  if (!readTextLines(crv, lines)) {
    error = "The result file " + crv.string() + " cannot be read.";
    return false;
  }
  if (!parseModelCurves(lines, crv.string(), data, error)) return false;

  // This is the largest experiment number, not the count: experiments 1 and 3 give 3.
  int nexp = 0;
  for (const FigureExperiment& e : data.experiments) nexp = std::max(nexp, e.number);
  FitPlotData plot;
  if (!readTextLines(tmp, lines) || !readFitPlotData(lines, nexp, plot)) {
    error = "The curve file " + tmp.string() + " does not hold the " + std::to_string(nexp) +
            " experiments of the model-curve file.";
    return false;
  }
  const std::vector<fs::path> dataFiles = dataFilePaths(answerFile);
  for (FigureExperiment& e : data.experiments) {
    // An experiment whose number is outside the curve file's experiments keeps empty data vectors.
    if (e.number < 1 || e.number > static_cast<int>(plot.points.size())) continue;
    const std::vector<PlotPoint>& points = plot.points[e.number - 1];
    const int valid = plot.valid[e.number - 1];
    // Only the first `valid` points are taken: with valid 30 and 32 stored points, 30 are plotted.
    for (int p = 0; p < valid && p < static_cast<int>(points.size()); ++p) {
      e.x.push_back(points[p].x);
      e.y.push_back(points[p].y);
      e.fit.push_back(points[p].fit);
      e.residual.push_back(points[p].residual);
    }
    // Experiment 2 takes its sigmas from the second "Filename:" line of the answer file.
    if (e.number <= static_cast<int>(dataFiles.size()))
      e.hasSigma = readSigmas(dataFiles[e.number - 1], e.x.size(), e.sigma);
    // Zeros keep sigma the same length as x, so the plotting code can index it freely while
    // hasSigma stays false.
    if (!e.hasSigma) e.sigma.assign(e.x.size(), 0.0);
  }
  return true;
}

std::vector<std::string> fractionElements(const FigureExperiment& experiment) {
  std::vector<std::string> out;
  for (const FigureColumn& c : experiment.fractions) {
    // The element is the text before ':', or the whole name when there is no ':'. Duplicates are
    // dropped in first-seen order: "P:P1", "L:P1L1", "P:P1L1" give P, L.
    const std::string element = c.name.substr(0, c.name.find(':'));
    if (std::find(out.begin(), out.end(), element) == out.end()) out.push_back(element);
  }
  return out;
}

std::string observedElement(const FigureExperiment& experiment) {
  const std::vector<std::string> elements = fractionElements(experiment);
  if (elements.empty()) return {};
  const std::string& o = experiment.observable;
  size_t index = 0;
  if (o == "obsl1" || o == "xfrl1") index = 1;
  if (o == "obsl2" || o == "xfrl2") index = 2;
  // The index is clamped to the last element: obsl2 with only P and L present gives L.
  return elements[std::min(index, elements.size() - 1)];
}

double roundTickStep(double low, double high, int minimumTicks) {
  const double span = std::fabs(high - low);
  // A zero, infinite or NaN span falls back to step 1.
  if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
  // Starts at the smallest power of ten that is not below the span: a span of 37 starts at 100.
  double step = std::pow(10.0, std::ceil(std::log10(span)));
  // Walk down 10, 5, 2, 1, 0.5, ... until enough ticks fit.
  const double factors[] = {0.5, 0.4, 0.5};  // 10 -> 5 -> 2 -> 1
  // The loop is capped at 64 halvings or so, enough for any double span.
  for (int k = 0; k < 64; ++k) {
    // Counts the multiples of step inside [low, high]; the 1e-9 keeps rounding at the ends from
    // losing a tick. For 0 to 37 with 4 ticks: 100 and 50 give 1, 20 gives 2, 10 gives 4, so the
    // step is 10.
    const double ticks = std::floor(high / step + 1e-9) - std::ceil(low / step - 1e-9) + 1;
    if (ticks >= minimumTicks) break;
    step *= factors[k % 3];
  }
  return step;
}

std::string tickText(double value, double step) {
  // A value within a millionth of the step of zero prints as "0", not "-0.0" or a rounding
  // remnant.
  if (std::fabs(value) < step * 1e-6) value = 0.0;
  // Decimals are ceil(-log10 step), never below 0: step 0.5 gives 1, 0.02 gives 2 and 10 gives 0.
  // The 1e-9 keeps step 0.1 at 1 decimal despite rounding.
  const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, r.ptr);
}

void paddedRange(double& low, double& high) {
  // This also covers high below low, where the pair is widened in the same way: 200 and 200 become
  // 199.8 and 200.2.
  if (!(high > low)) {
    const double size = std::fabs(low) > 0.0 ? 1e-3 * std::fabs(low) : 1e-3;
    low -= size;
    high += size;
    return;
  }
  // For example, 0 to 10 becomes -0.5 to 10.5.
  const double pad = 0.05 * (high - low);
  low -= pad;
  high += pad;
}

bool wantsLogAxis(const std::vector<const FigureExperiment*>& experiments) {
  double smallest = 0.0;
  double largest = 0.0;
  for (const FigureExperiment* e : experiments) {
    // One experiment that is not a titration keeps the whole figure linear.
    if (!isTitration(e->type)) return false;
    for (double x : e->curveX) {
      // Zero and negative abscissae are ignored when finding the smallest.
      if (x > 0.0 && (smallest == 0.0 || x < smallest)) smallest = x;
      largest = std::max(largest, x);
    }
  }
  // 0.1 to 50 gives true; 1 to 10 is not more than a decade and gives false; no experiments gives
  // false.
  return smallest > 0.0 && largest > 10.0 * smallest;
}

std::string printUnit(const std::string& unit) {
  if (unit == "uM") return "µM";
  return unit;
}

std::string xAxisTitle(const FigureExperiment& experiment, const std::vector<std::string>& elementNames) {
  const std::string unit = " (" + printUnit(experiment.unit.empty() ? "M" : experiment.unit) + ")";
  // A missing element name leaves the title as "Total  (M)" with an empty name.
  const auto element = [&](size_t k) { return k < elementNames.size() ? elementNames[k] : std::string(); };
  if (experiment.type == "prot") return "Total " + element(0) + unit;
  if (experiment.type == "lig1") return "Total " + element(1) + unit;
  if (experiment.type == "lig2") return "Total " + element(2) + unit;
  if (experiment.type == "fold") return "Denaturant (M)";
  if (experiment.type == "pres") return "Pressure";
  if (experiment.type == "temp") return "Temperature (K)";
  return "x";
}

std::string yAxisTitle(const FigureExperiment& experiment) {
  // The fraction observables are mapped onto the signal levels Sval and Eval.
  if (experiment.observable == "xconc") return "Concentration (" + printUnit(experiment.unit) + ")";
  return "Signal";
}

std::vector<std::string> figureCsvLines(const FigureData& data, const std::vector<int>& experiments) {
  std::vector<std::string> out;
  // Ten significant digits in general format with "." whatever the locale.
  const auto number = [](double v) {
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 10);
    return std::string(buffer, r.ptr);
  };
  for (const FigureExperiment& e : data.experiments) {
    // An empty list exports every experiment.
    if (!experiments.empty() && std::find(experiments.begin(), experiments.end(), e.number) == experiments.end())
      continue;
    out.push_back("experiment," + std::to_string(e.number) + ",data," + e.label);
    out.push_back("x,y,sigma,fit,residual");
    for (size_t i = 0; i < e.x.size(); ++i)
      out.push_back(number(e.x[i]) + "," + number(e.y[i]) + "," + (e.hasSigma ? number(e.sigma[i]) : "") + "," +
                    number(e.fit[i]) + "," + number(e.residual[i]));
    out.push_back("experiment," + std::to_string(e.number) + ",curve," + e.label);
    std::string header = "x,signal";
    for (const FigureColumn& c : e.fractions) header += "," + c.name;
    out.push_back(header);
    for (size_t i = 0; i < e.curveX.size(); ++i) {
      std::string row = number(e.curveX[i]) + "," + number(e.curveSignal[i]);
      // A fraction column shorter than the curve is padded with 0.
      for (const FigureColumn& c : e.fractions) row += "," + number(i < c.values.size() ? c.values[i] : 0.0);
      out.push_back(row);
    }
  }
  return out;
}

std::string profileAxisTitle(const ProfileFigure& profile) {
  const std::string logic = "logic # " + std::to_string(profile.logic);
  const std::string& k = profile.kind;
  if (k == "deltaG" || k == "xsiteG") return "ΔG, " + logic + " (kcal/mol)";
  if (k == "deltaH") return "ΔH, " + logic + " (kcal/mol)";
  if (k == "deltaV") return "ΔV, " + logic;
  if (k == "mslope") return "m, " + logic + " (kcal/mol/M)";
  // Other kinds are named by the kind itself, or by the descriptor when the kind is empty.
  return (k.empty() ? profile.descriptor : k) + ", " + logic;
}

bool readProfiles(const fs::path& answerFile, std::vector<ProfileFigure>& profiles, std::string& error) {
  profiles.clear();
  const std::string base = answerFileBase(answerFile.string());
  const fs::path con = existingIgnoringCase(base + ".con");
  const fs::path json = existingIgnoringCase(base + ".json");
  FitSummaryFile summary;
  const SummaryRead read = readFitSummary(json, summary);
  // A missing summary gets a hint to analyse first; any other read failure passes on the reader's
  // own message.
  if (read.status != SummaryReadStatus::kRead) {
    error = read.status == SummaryReadStatus::kMissing
                ? "The result file " + json.string() + " is missing: analyse the project and copy its results first."
                : read.message;
    return false;
  }
  std::vector<std::string> lines;
  if (!readTextLines(con, lines)) {
    error = "The result file " + con.string() + " is missing: run a confidence scan and copy its results first.";
    return false;
  }
  // The limits name the scanned logic numbers in scan order, one row per level.
  for (const ConfidenceLimitRow& row : summary.limits) {
    // Consecutive rows with the same logic number share one profile; a logic number that returns
    // after another starts a new profile.
    if (profiles.empty() || profiles.back().logic != row.logic) profiles.push_back({row.logic, {}, {}, {}, {}, {}, {}});
    profiles.back().levels.push_back(row);
  }
  if (profiles.empty()) {
    error = "The fit summary " + json.string() + " holds no confidence limits: run a confidence scan first.";
    return false;
  }
  ScanResult scan;
  readConfidenceLines(lines, static_cast<int>(profiles.size()), scan);
  for (size_t j = 0; j < profiles.size(); ++j) {
    ProfileFigure& profile = profiles[j];
    // Profile j takes scan.points[j + 1], matching the scan order of the limit rows.
    for (const ScanPoint& point : scan.points[j + 1]) {
      profile.value.push_back(point.value);
      profile.chi.push_back(point.chi);
    }
    // When several parameters share the logic number, the last one's descriptor, kind and value
    // remain.
    for (const SummaryParameterRow& parameter : summary.parameters)
      if (parameter.logic == profile.logic) {
        profile.descriptor = parameter.descriptor;
        profile.kind = parameter.kind;
        profile.fittedValue = parameter.value;
      }
    // Every profile gets the same overall chi-square of the fit.
    profile.fittedChi = summary.chiSquare;
  }
  return true;
}

}  // namespace talvorgui
