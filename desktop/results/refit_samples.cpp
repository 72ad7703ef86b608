/*
 * Reads a Monte Carlo refit sample file and builds histogram and scatter primitives from its
 * columns. The header's fields after the fourth become logic numbers, with one value column each.
 * readRefitSamples counts every data row but keeps values only from refits that reached the
 * minimum. The drawing functions place values in a plot area inside the 0..1000 square and label
 * each axis end with a short scientific number.
 */
#include "results/refit_samples.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/format_pattern.h"

namespace talvorgui {
namespace {

// The plot area inside the 0..1000 square: room for the range's texts below and the title above.
constexpr double kLeft = 80.0, kRight = 980.0, kBottom = 90.0, kTop = 900.0;
constexpr PaletteColour kBar{70, 110, 190};
constexpr PaletteColour kMark{200, 40, 40};

std::string shortNumber(double v) { return formatPattern(v, "0.0###E+00"); }

void frame(std::vector<PlotPrimitive>& items) {
  items.push_back(plotLine(kLeft, kBottom, kRight, kBottom, 1, kBlack));
  items.push_back(plotLine(kLeft, kBottom, kLeft, kTop, 1, kBlack));
}

// The axis' range, widened where all values agree so that they still have a place.
std::pair<double, double> range(const std::vector<double>& v) {
  // v must not be empty. When all values equal 5, pad is 5e-6, and all zeros give 1e-12, so hi -
  // lo is not zero and the callers' divisions stay finite.
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  if (*hi > *lo) return {*lo, *hi};
  const double pad = std::max(std::fabs(*lo) * 1e-6, 1e-12);
  return {*lo - pad, *hi + pad};
}

}  // namespace

bool readRefitSamples(const std::filesystem::path& path, RefitSamples& samples, std::string& error) {
  samples = RefitSamples{};
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot open " + path.string();
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    // The classic locale keeps the decimal point a dot whatever the user's locale.
    fields.imbue(std::locale::classic());
    if (number == 1) {
      std::string hash, sample, minimum, chi;
      // The first line must start with "# sample" followed by two more fields, and each integer
      // after those is a logic number.
      if (!(fields >> hash >> sample >> minimum >> chi) || hash != "#" || sample != "sample") {
        error = path.string() + ", line 1: not a Monte Carlo sample file";
        return false;
      }
      for (int logic; fields >> logic;) samples.logic.push_back(logic);
      samples.values.resize(samples.logic.size());
      continue;
    }
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    double index = 0, atMinimum = 0, chi = 0;
    std::vector<double> row(samples.logic.size());
    fields >> index >> atMinimum >> chi;
    for (double& v : row) fields >> v;
    // A token that is not a number sets failbit without eofbit and is reported as unreadable.
    // Running out of fields before the row is full sets both bits and is reported as too short. A
    // line that ends right after its last value sets only eofbit.
    if (!fields && !fields.eof()) {
      error = path.string() + ", line " + std::to_string(number) + ": a value cannot be read";
      return false;
    }
    if (fields.fail()) {
      error = path.string() + ", line " + std::to_string(number) + ": fewer values than the header names";
      return false;
    }
    ++samples.refits;
    // A refit that did not reach the minimum counts in refits but adds no values.
    if (atMinimum != 1.0) continue;
    for (size_t j = 0; j < row.size(); ++j) samples.values[j].push_back(row[j]);
  }
  // A header-only file is accepted with no refits; only a file with no lines at all is refused.
  if (number == 0) {
    error = path.string() + " is empty";
    return false;
  }
  return true;
}

double samplePercentile(std::vector<double> values, double p) {
  if (values.empty()) return std::nan("");
  std::sort(values.begin(), values.end());
  // Interpolates linearly between sorted neighbours. For {1, 2, 3, 4, 5} and p = 0.15865, h is
  // 0.6346 and the result is 1.6346; p = 0.5 gives 3.
  const double h = p * static_cast<double>(values.size() - 1);
  const size_t lo = static_cast<size_t>(std::floor(h));
  if (lo + 1 >= values.size()) return values.back();
  return values[lo] + (h - static_cast<double>(lo)) * (values[lo + 1] - values[lo]);
}

std::vector<PlotPrimitive> histogramPrimitives(const std::vector<double>& values, int bins, const std::string& title) {
  std::vector<PlotPrimitive> items;
  items.push_back(plotText(kLeft, 990.0, title));
  frame(items);
  if (values.empty() || bins < 1) return items;
  const auto [lo, hi] = range(values);
  std::vector<int> counts(static_cast<size_t>(bins), 0);
  // A value's bin is its fraction of the range times bins, clamped. With lo 0, hi 10 and 5 bins, 2
  // falls in bin 1, and 10 falls in bin 4 rather than a sixth bin.
  for (double v : values)
    ++counts[static_cast<size_t>(std::clamp(static_cast<int>((v - lo) / (hi - lo) * bins), 0, bins - 1))];
  // values is not empty here, so highest is at least 1 and never a zero divisor.
  const int highest = *std::max_element(counts.begin(), counts.end());
  const double width = (kRight - kLeft) / bins;
  const auto xAt = [&](double v) { return kLeft + (v - lo) / (hi - lo) * (kRight - kLeft); };
  for (int b = 0; b < bins; ++b) {
    const double x0 = kLeft + b * width, x1 = x0 + width;
    const double top = kBottom + (kTop - kBottom) * counts[static_cast<size_t>(b)] / highest;
    // A bar: its outline, and lines close together that fill it.
    for (double x = x0 + 2.0; x < x1 - 1.0; x += 3.0) items.push_back(plotLine(x, kBottom, x, top, 2, kBar));
    items.push_back(plotLine(x0, top, x1, top, 1, kBlack));
    items.push_back(plotLine(x0, kBottom, x0, top, 1, kBlack));
    items.push_back(plotLine(x1, kBottom, x1, top, 1, kBlack));
  }
  // The median is drawn solid and thick. The 15.865th and 84.135th percentiles are drawn dashed;
  // they lie one standard deviation either side of the median for a normal distribution.
  for (const double p : {0.15865, 0.5, 0.84135}) {
    const double x = xAt(samplePercentile(values, p));
    PlotPrimitive mark = plotLine(x, kBottom, x, kTop, p == 0.5 ? 2 : 1, kMark);
    mark.dashed = p != 0.5;
    items.push_back(mark);
  }
  items.push_back(plotText(kLeft, 60.0, shortNumber(lo)));
  items.push_back(plotText(kRight - 120.0, 60.0, shortNumber(hi)));
  items.push_back(plotText(0.0, kTop + 10.0, std::to_string(highest)));
  items.push_back(plotText(0.0, kBottom + 30.0, "0"));
  return items;
}

std::vector<PlotPrimitive> scatterPrimitives(const std::vector<double>& x, const std::vector<double>& y,
                                             const std::string& title) {
  std::vector<PlotPrimitive> items;
  items.push_back(plotText(kLeft, 990.0, title));
  frame(items);
  const size_t n = std::min(x.size(), y.size());
  if (n == 0) return items;
  const auto [xlo, xhi] = range(x);
  const auto [ylo, yhi] = range(y);
  for (size_t i = 0; i < n; ++i)
    items.push_back(plotDot(kLeft + (x[i] - xlo) / (xhi - xlo) * (kRight - kLeft),
                            kBottom + (y[i] - ylo) / (yhi - ylo) * (kTop - kBottom), 3, kBar));
  items.push_back(plotText(kLeft, 60.0, shortNumber(xlo)));
  items.push_back(plotText(kRight - 120.0, 60.0, shortNumber(xhi)));
  items.push_back(plotText(0.0, kBottom + 30.0, shortNumber(ylo)));
  items.push_back(plotText(0.0, kTop + 10.0, shortNumber(yhi)));
  return items;
}

}  // namespace talvorgui
