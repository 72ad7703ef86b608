#pragma once
// From delimited text and the user's choices to the triples x, y, sigma of an experiment data
// file: which column is x, which are y (several y columns are replicates), where sigma comes
// from, the unit of x, the rows to keep. Every decision that changes a number is reported.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/delimited_text.h"

namespace talvor::import {

// The most points an experiment holds; more are refused, or thinned when the user asks.
inline constexpr int kMaxImportedPoints = 50;

enum class SigmaSource { kNone, kColumn, kConstant, kPercent, kReplicates };

struct SigmaChoice {
  SigmaSource source = SigmaSource::kNone;
  int column = 0;      // kColumn, from 1
  double value = 0.0;  // kConstant: sigma itself; kPercent: percent of |y|
};

// Reads "col:N", "const:V", "P%" or "replicates"; false with `error` set otherwise.
bool parseSigmaChoice(std::string_view text, SigmaChoice& choice, std::string& error);
std::string describeSigma(const SigmaChoice& choice);

struct ImportChoices {
  int xColumn = 1;            // from 1
  std::vector<int> yColumns;  // from 1; empty: the column after x
  SigmaChoice sigma;
  std::optional<DecimalMark> decimal;  // the user's mark, over the detected one
  std::string fromUnit, toUnit;        // both empty, or both set
  int firstLine = 0, lastLine = 0;     // lines of the text to keep, 0 for no bound
  // More than kMaxImportedPoints points: keep kMaxImportedPoints of them spread evenly by row,
  // the first and the last among them, instead of refusing.
  bool thin = false;
};

struct Triple {
  double x = 0.0, y = 0.0, sigma = 0.0;
  int line = 0;  // where the row came from; 0 for a point averaged over several lines
};

// One row's numbers before sigma is settled: the abscissa, its y values (replicates) and the
// sigma read from a column, if any.
struct RowValues {
  double x = 0.0;
  std::vector<double> y;
  double sigma = 0.0;
  int line = 0;
};

// What a refusal needs from the user, so that a caller can say which choice would help.
enum class ImportProblem { kNone, kInput, kDecimalMark, kNoSigma, kTooManyPoints };

struct ImportResult {
  bool ok = false;
  ImportProblem problem = ImportProblem::kNone;
  std::string error;  // names line and column where one cell is at fault
  int errorLine = 0, errorColumn = 0;
  Layout layout;
  DecimalMark decimal = DecimalMark::kPoint;  // the mark used: the user's or the detected one
  std::vector<Triple> points;
  std::vector<int> droppedLines;  // text rows after the header (footers, notes), left out
  int zeroSigmas = 0;             // sigmas of 0 raised to `sigmaFloor`
  double sigmaFloor = 0.0;
  int rowsBeforeThinning = 0;  // 0 when nothing was thinned
  // What was detected and done, one sentence a line, for the user to read.
  std::vector<std::string> report;
};

ImportResult importTriples(std::string_view text, const ImportChoices& choices);

// Settles sigma for rows already read (means and standard deviations of the mean for replicates,
// a constant, a percentage of |y|, or the column's value), raises sigmas of 0 to the smallest
// non-zero sigma, converts x and keeps at most kMaxImportedPoints. Shared by the column and the
// plate readers; fills `result.points` or sets `result.error`.
void settlePoints(const std::vector<RowValues>& rows, const ImportChoices& choices, ImportResult& result);

// A number with at least 7 significant digits (8, trailing zeros kept), independent of the
// locale: "0.50000000", "1250.0000", "1.0000000e-09".
std::string formatNumber(double value);
// The data file: one triple a line, "x  y  sigma", LF line ends.
std::string formatDataFile(const std::vector<Triple>& points);
// "12 points, x 0.10000000 to 50.000000, sigma 0.010000000 to 0.20000000"
std::string describePoints(const std::vector<Triple>& points);

}  // namespace talvor::import
