/*
 * Builds the correlation table from a fit summary, formats its coefficients and its copy text, and
 * picks each cell's colours. correlationTable copies the matrix only after checking that it is
 * square and matches the summary's order, so later code can index r[i][j] for any i and j below
 * size(). correlationShade blends white toward blue or red by |r| and then picks black or white
 * text by contrast.
 */
#include "results/correlation_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/grid_copy.h"

namespace talvorgui {

namespace {

// The two ends of the blend: white at r = 0, kPositive (blue) or kNegative (red) at |r| = 1.
constexpr PaletteColour kWhite{255, 255, 255};
constexpr PaletteColour kBlack{0, 0, 0};
constexpr PaletteColour kPositive{33, 102, 172};
constexpr PaletteColour kNegative{178, 24, 43};

// Linear interpolation rounded to the nearest channel value; for example, from 255 to 33 at t =
// 0.5 gives 255 - 111 = 144.
std::uint8_t blend(std::uint8_t from, std::uint8_t to, double t) {
  return static_cast<std::uint8_t>(std::lround(from + (to - from) * t));
}

// Relative luminance of an sRGB colour (WCAG 2): the measure of how light a background reads.
double luminance(const PaletteColour& c) {
  const auto linear = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

}  // namespace

CorrelationTable correlationTable(const FitSummaryFile& summary, const std::map<int, ParameterLabel>& labels) {
  CorrelationTable table;
  const size_t n = summary.correlationOrder.size();
  // Any mismatch gives an empty table rather than a partial one, so size() == 0 is the only
  // failure signal.
  if (n == 0 || summary.correlation.size() != n) return table;
  for (const std::vector<double>& row : summary.correlation)
    if (row.size() != n) return table;
  table.logic = summary.correlationOrder;
  table.r = summary.correlation;
  for (int logic : table.logic) {
    const auto label = labels.find(logic);
    // A logic number with no known label still gets a row name, "logic N".
    table.labels.push_back(label != labels.end() ? label->second.text() : "logic " + std::to_string(logic));
  }
  return table;
}

std::string correlationText(double r) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, r, std::chars_format::fixed, 3).ptr;
  std::string text(buffer, end);
  // Tiny negatives such as -0.0002 round to "-0.000" and are shown as "0.000".
  return text == "-0.000" ? "0.000" : text;
}

std::string correlationCopyText(const CorrelationTable& table, std::vector<int> rows, std::vector<int> cols) {
  const int n = table.size();
  if (n == 0) return {};
  // The grid walk counts the header as row and column 0.
  const auto shifted = [n](std::vector<int>& indices) {
    if (indices.empty())
      for (int i = 0; i < n; ++i) indices.push_back(i);
    for (int& i : indices) ++i;
  };
  shifted(rows);
  shifted(cols);
  return gridBlockText(
      [&table](int row, int col) -> std::string {
        if (row == 0 && col == 0) return "Correlation";
        if (row == 0) return table.labels[static_cast<size_t>(col - 1)];
        if (col == 0) return table.labels[static_cast<size_t>(row - 1)];
        return correlationText(table.r[static_cast<size_t>(row - 1)][static_cast<size_t>(col - 1)]);
      },
      rows, cols);
}

CorrelationShade correlationShade(double r) {
  // NaN or infinite r counts as 0 (white), and |r| above 1 is clamped to full colour.
  const double t = std::isfinite(r) ? std::clamp(std::fabs(r), 0.0, 1.0) : 0.0;
  const PaletteColour& to = r < 0 ? kNegative : kPositive;
  CorrelationShade shade;
  shade.background = {blend(kWhite.red, to.red, t), blend(kWhite.green, to.green, t), blend(kWhite.blue, to.blue, t)};
  // Contrast ratios (L1 + 0.05) / (L2 + 0.05) against black and against white.
  const double l = luminance(shade.background);
  // For white (l = 1) black gives 21 and white gives 1, so the text is black; ties go to black.
  shade.text = (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? kBlack : kWhite;
  return shade;
}

}  // namespace talvorgui
