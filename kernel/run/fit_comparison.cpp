/*
 * Loads two or more fit summaries, checks that they describe the same data, and builds a text
 * table of chi-square, free parameters, AICc and BIC differences, Akaike weights and nested-model
 * F tests. compareFitSummaries drives everything. load reads each path into a Summary, and
 * sameData then checks every summary against the first. Only when all of them agree are the fits
 * handed to compareFits and nestedTests, and the rows are printed in the order the paths were
 * given. The first failure stops the run and leaves its message in `error`.
 */
#include "kernel/run/fit_comparison.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/fit/model_comparison.h"
#include "kernel/run/json_reader.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;

// Keeps the whole parsed JSON beside the fit values, so that sameData can later read the
// experiments list that the comparison itself does not need.
struct Summary {
  std::string path;
  JsonValue json;
  ComparedFit fit;
};

// Reads in binary, so data files are compared byte for byte. Returns false without touching `text`
// when the file cannot be opened.
bool readText(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

bool load(const std::string& argument, Summary& out, std::string& error) {
  fs::path path(argument);
  std::error_code ec;
  // The error_code overload keeps a missing or unreadable path from throwing; such a path is not a
  // directory, so it falls through to readText and fails there with the "cannot read" message.
  if (fs::is_directory(path, ec)) path /= "t.json";
  out.path = path.string();
  std::string text;
  if (!readText(path, text)) {
    error = "cannot read the fit summary " + out.path;
    return false;
  }
  std::string why;
  if (!parseJson(text, out.json, why)) {
    error = "the fit summary " + out.path + " is not valid JSON (" + why + ")";
    return false;
  }
  const JsonValue& info = out.json["information"];
  // These four keys are required, while aic, aicc and bic may be missing and become NaN, which
  // `fixed` prints as "-".
  if (!info["points"].isNumber() || !info["free_parameters"].isNumber() || !info["log_likelihood"].isNumber() ||
      !info["sum_of_squares"].isNumber()) {
    error = "the fit summary " + out.path + " has no information criteria; analyse the project again with this version";
    return false;
  }
  InformationCriteria& c = out.fit.criteria;
  c.points = static_cast<int>(info["points"].number);
  c.freeParameters = static_cast<int>(info["free_parameters"].number);
  c.logLikelihood = info["log_likelihood"].number;
  c.aic = info["aic"].isNumber() ? info["aic"].number : NAN;
  c.aicc = info["aicc"].isNumber() ? info["aicc"].number : NAN;
  c.bic = info["bic"].isNumber() ? info["bic"].number : NAN;
  out.fit.sumOfSquares = info["sum_of_squares"].number;
  // chisquare is read from the top level, not from "information".
  out.fit.chiSquare = out.json["chisquare"].isNumber() ? out.json["chisquare"].number : NAN;
  out.fit.name = out.path;
  return true;
}

// The data of two summaries agree when they list the same data files (by name) with the same
// points, and files found beside both summaries hold the same text.
bool sameData(const Summary& a, const Summary& b, std::string& difference) {
  const auto& ea = a.json["experiments"].items;
  const auto& eb = b.json["experiments"].items;
  // Checks run from coarse to fine: total points, then experiment count, then each experiment's
  // file name, point count and file text.
  if (a.fit.criteria.points != b.fit.criteria.points) {
    difference = std::to_string(a.fit.criteria.points) + " points in " + a.path + ", " +
                 std::to_string(b.fit.criteria.points) + " in " + b.path;
    return false;
  }
  if (ea.size() != eb.size()) {
    difference =
        std::to_string(ea.size()) + " experiments in " + a.path + ", " + std::to_string(eb.size()) + " in " + b.path;
    return false;
  }
  for (size_t i = 0; i < ea.size(); ++i) {
    const std::string fa = ea[i]["data_file"].text, fb = eb[i]["data_file"].text;
    const std::string experiment = "experiment " + std::to_string(i + 1);
    // Only the file names are compared, so "a/run1.dat" and "b/run1.dat" match.
    if (fs::path(fa).filename() != fs::path(fb).filename()) {
      difference = experiment + " reads " + fa + " in " + a.path + " but " + fb + " in " + b.path;
      return false;
    }
    if (ea[i]["points"].number != eb[i]["points"].number) {
      difference = experiment + " has a different number of points in " + a.path + " and " + b.path;
      return false;
    }
    std::string ta, tb;
    // The texts are compared only when both files can be read from each summary's folder; if
    // either is missing, the experiment passes. An absolute data_file path replaces the folder
    // under std::filesystem's operator/.
    if (readText(fs::path(a.path).parent_path() / fa, ta) && readText(fs::path(b.path).parent_path() / fb, tb) &&
        ta != tb) {
      difference = "the data file " + fa + " of " + experiment + " differs between " + a.path + " and " + b.path;
      return false;
    }
  }
  return true;
}

// Non-finite values print as "-"; for example, fixed(1.236, 2) gives "1.24".
std::string fixed(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

// Appends printf-formatted text.
template <typename... Args>
void print(std::string& out, const char* format, Args... args) {
  // Text longer than 4095 characters is cut off by snprintf.
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, format, args...);
  out += buffer;
}

std::string general(double v) {
  if (!std::isfinite(v)) return "-";
  // Small non-negative values such as p = 3e-6 print as "< 0.0001"; other values get four
  // significant digits, for example 12345.6 prints as "1.235e+04".
  if (v >= 0.0 && v < 1e-4) return "< 0.0001";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.4g", v);
  return buffer;
}

}  // namespace

bool compareFitSummaries(const std::vector<std::string>& paths, std::string& table, std::string& error) {
  if (paths.size() < 2) {
    error = "name two or more project folders or fit summaries";
    return false;
  }
  std::vector<Summary> summaries(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!load(paths[i], summaries[i], error)) return false;
  }
  // Each summary is checked against the first, so an error names summary 1 and the one that
  // differs.
  for (size_t i = 1; i < summaries.size(); ++i) {
    std::string difference;
    if (!sameData(summaries[0], summaries[i], difference)) {
      error = "the fits are not of the same data: " + difference;
      return false;
    }
  }
  std::vector<ComparedFit> fits;
  for (const Summary& s : summaries) fits.push_back(s.fit);
  // rows[i] is read for fits[i] below, so this relies on one row per fit in the same order.
  const std::vector<ComparisonRow> rows = compareFits(fits);

  // The first fit's point count stands for all of them, because sameData has already required
  // equal counts.
  print(table, "Comparison of %zu fits of the same data (%d points)\n\n", fits.size(), fits[0].criteria.points);
  print(table, "%3s  %-40s %12s %5s %10s %8s %10s\n", "#", "fit summary", "chi-square", "free", "dAICc", "weight",
        "dBIC");
  for (size_t i = 0; i < fits.size(); ++i)
    print(table, "%3zu  %-40s %12s %5d %10s %8s %10s\n", i + 1, fits[i].name.c_str(),
          general(fits[i].chiSquare).c_str(), fits[i].criteria.freeParameters, fixed(rows[i].deltaAicc, 2).c_str(),
          fixed(rows[i].akaikeWeight, 3).c_str(), fixed(rows[i].deltaBic, 2).c_str());
  print(table,
        "\ndAICc, dBIC: differences from the lowest value (lower is better); weight: Akaike weight from AICc.\n");

  const std::vector<NestedTest> tests = nestedTests(fits);
  if (!tests.empty()) {
    print(table, "\nF tests (each assumes the model with fewer free parameters is nested in the other):\n");
    // smaller and larger are zero-based indices, printed plus one to match the # column; p < 0.05
    // decides between "are" and "are not".
    for (const NestedTest& t : tests)
      print(table, "  %d in %d: F = %s on (%d, %d), p = %s: the extra parameters %s supported at 95 %%\n",
            t.smaller + 1, t.larger + 1, general(t.f).c_str(), t.df1, t.df2, general(t.p).c_str(),
            t.p < 0.05 ? "are" : "are not");
  }
  return true;
}

}  // namespace talvor
