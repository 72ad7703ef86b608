#pragma once

#include <map>
#include <string>
#include <vector>

#include "results/fit_summary_reader.h"
#include "results/parameter_labels.h"
#include "results/plot_palette.h"

namespace talvorgui {

// The correlation matrix of the fitted parameters as the fit summary gives it, with a label per
// row and column, the shade of each cell and the text a spreadsheet takes.

struct CorrelationTable {
  std::vector<int> logic;           // the free parameters, in the summary's order
  std::vector<std::string> labels;  // "deltaG P1L1, exp 1-3"; "logic N" when no label is known
  std::vector<std::vector<double>> r;

  int size() const { return static_cast<int>(logic.size()); }
};

// Empty when the summary has no matrix or its rows do not match its order.
CorrelationTable correlationTable(const FitSummaryFile& summary, const std::map<int, ParameterLabel>& labels);

// A coefficient with three decimals, independent of the locale: "-0.806".
std::string correlationText(double r);

// A block of the matrix (0-based rows and columns in ascending order; empty for all of them),
// tab-separated, a header row of labels above, a label in front of each row.
std::string correlationCopyText(const CorrelationTable& table, std::vector<int> rows = {}, std::vector<int> cols = {});

// A cell's background grows from white to blue (positive) or red (negative) with |r|; its text
// is black or white, whichever stands out more on it.
struct CorrelationShade {
  PaletteColour background;
  PaletteColour text;
};
CorrelationShade correlationShade(double r);

}  // namespace talvorgui
