/*
 * Turns delimited text and the user's import choices into x, y, sigma triples. importTriples
 * detects the layout and fixes the decimal mark. It then checks the chosen columns and line bounds
 * and reads each data row into RowValues for settlePoints. settlePoints derives sigma, converts x,
 * checks the single-precision range, raises zero sigmas and thins to kMaxImportedPoints. Every
 * refusal goes through fail(), which clears the points, and each accepted step adds a sentence to
 * result.report; formatNumber, formatDataFile and describePoints write accepted points back out as
 * text.
 */
#include "import/data_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "import/units.h"

namespace talvor::import {

namespace {

// Column numbers count from 1, as the user chose them.
std::string cellAt(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Line and column stay 0 when no single cell is at fault. The problem defaults to kInput, meaning
// nothing beyond correcting the input would help.
void fail(ImportResult& result, std::string message, int line = 0, int column = 0,
          ImportProblem problem = ImportProblem::kInput) {
  result.ok = false;
  result.problem = problem;
  result.error = std::move(message);
  result.errorLine = line;
  result.errorColumn = column;
  result.points.clear();
}

// A cell of a data row read as a number; false with the result's error naming line and column.
bool readCell(const Row& row, int column, DecimalMark mark, double& value, ImportResult& result) {
  // column counts from 1. A row with fewer cells than that column reports the cell as empty
  // instead of reading past the cells.
  if (column > static_cast<int>(row.cells.size()) || row.cells[column - 1].empty()) {
    fail(result, cellAt(row.line, column) + ": the cell is empty", row.line, column);
    return false;
  }
  // With a decimal comma in use the message says so, which explains why a cell such as "0.5" was
  // not read.
  if (!parseNumber(row.cells[column - 1], mark, value)) {
    fail(result,
         cellAt(row.line, column) + ": \"" + row.cells[column - 1] + "\" is not a number" +
             (mark == DecimalMark::kComma ? " with a decimal comma" : ""),
         row.line, column);
    return false;
  }
  return true;
}

// A row with no cell that reads as a number in the chosen mark is a footer or note. importTriples
// drops such a row instead of failing.
bool holdsNumber(const Row& row, DecimalMark mark) {
  double value = 0.0;
  return std::any_of(row.cells.begin(), row.cells.end(),
                     [&](const std::string& cell) { return parseNumber(cell, mark, value); });
}

// Appends the header's name when the layout found one for that column, e.g. column 2 "time".
std::string columnLabel(const Layout& layout, int column) {
  std::string text = "column " + std::to_string(column);
  if (column <= static_cast<int>(layout.columnNames.size()) && !layout.columnNames[column - 1].empty())
    text += " \"" + layout.columnNames[column - 1] + "\"";
  return text;
}

// Gives six significant digits for report text, e.g. 0.0123456789 becomes 0.0123457. The result is
// "?" only when to_chars cannot write the number.
std::string shortNumber(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return error == std::errc{} ? std::string(buffer, end) : std::string("?");
}

// Lists at most the first ten line numbers. Twelve dropped lines print ten numbers followed by ",
// ...".
std::string lineList(const std::vector<int>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < 10; ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
  if (lines.size() > 10) text += ", ...";
  return text;
}

}  // namespace

// `choice` is written only on success, so a failed parse leaves the caller's previous choice
// untouched. Constants and percentages are always read with a decimal point and must be above 0.
bool parseSigmaChoice(std::string_view text, SigmaChoice& choice, std::string& error) {
  const auto positive = [&](std::string_view number, double& value) {
    return parseNumber(number, DecimalMark::kPoint, value) && value > 0.0;
  };
  SigmaChoice parsed;
  if (text == "replicates") {
    parsed.source = SigmaSource::kReplicates;
  } else if (text.substr(0, 4) == "col:") {
    const std::string_view number = text.substr(4);
    int column = 0;
    const auto [end, code] = std::from_chars(number.data(), number.data() + number.size(), column);
    // "col:3x" stops before the end and "col:0" is below 1, so both are refused.
    if (code != std::errc{} || end != number.data() + number.size() || column < 1) {
      error = "col: needs a column number from 1, as in col:3";
      return false;
    }
    parsed.source = SigmaSource::kColumn;
    parsed.column = column;
  } else if (text.substr(0, 6) == "const:") {
    if (!positive(text.substr(6), parsed.value)) {
      error = "const: needs a standard deviation above 0, as in const:0.01";
      return false;
    }
    parsed.source = SigmaSource::kConstant;
  } else if (!text.empty() && text.back() == '%') {
    if (!positive(text.substr(0, text.size() - 1), parsed.value)) {
      error = "a percentage needs a number above 0, as in 2%";
      return false;
    }
    parsed.source = SigmaSource::kPercent;
  } else {
    error = "the standard deviation is col:N, const:V, P% or replicates, not \"" + std::string(text) + "\"";
    return false;
  }
  choice = parsed;
  return true;
}

std::string describeSigma(const SigmaChoice& choice) {
  switch (choice.source) {
    case SigmaSource::kNone:
      return "not chosen";
    case SigmaSource::kColumn:
      return "from column " + std::to_string(choice.column);
    case SigmaSource::kConstant:
      return "constant " + shortNumber(choice.value);
    case SigmaSource::kPercent:
      return shortNumber(choice.value) + "% of |y|";
    case SigmaSource::kReplicates:
      return "from the replicates: the standard deviation of the mean, s/sqrt(n), s with n - 1";
  }
  // Reached only for a value outside the enum.
  return "";
}

void settlePoints(const std::vector<RowValues>& rows, const ImportChoices& choices, ImportResult& result) {
  const SigmaChoice& sigma = choices.sigma;
  // Sigma is checked before everything else. kNoSigma lets the caller ask for exactly that choice.
  if (sigma.source == SigmaSource::kNone) {
    fail(result,
         "no standard deviation chosen: take it from a column, the replicates, a constant or a "
         "percentage of |y|",
         0, 0, ImportProblem::kNoSigma);
    return;
  }
  // !(value > 0) also refuses NaN, which a test of value <= 0 would let through.
  if ((sigma.source == SigmaSource::kConstant || sigma.source == SigmaSource::kPercent) && !(sigma.value > 0.0)) {
    fail(result, "a constant or percentage standard deviation must be above 0");
    return;
  }
  // The conversion stays default-constructed when both units are empty. A single unit without the
  // other is refused.
  UnitConversion conversion;
  if (!choices.fromUnit.empty() || !choices.toUnit.empty()) {
    std::string error;
    if (choices.fromUnit.empty() || choices.toUnit.empty()) {
      fail(result, "a unit conversion needs both units: the unit of x in the file and the experiment's unit");
      return;
    }
    if (!unitConversion(choices.fromUnit, choices.toUnit, conversion, error)) {
      fail(result, error);
      return;
    }
  }
  // Checked after the choice checks, so a bad choice is reported even when there are no rows.
  if (rows.empty()) {
    fail(result, "no data rows to import");
    return;
  }

  std::vector<Triple> points;
  for (const RowValues& row : rows) {
    Triple point;
    point.line = row.line;
    point.x = conversion.apply(row.x);
    // point.y is the mean of the row's y values, so with one y column it is that y itself.
    const double n = static_cast<double>(row.y.size());
    double sum = 0.0;
    for (double y : row.y) sum += y;
    point.y = sum / n;
    switch (sigma.source) {
      case SigmaSource::kReplicates: {
        if (row.y.size() < 2) {
          fail(result, "one replicate gives no standard deviation: replicates need two or more y values per x",
               row.line);
          return;
        }
        // This is the standard deviation of the mean: the sample s with n - 1, divided by sqrt(n).
        // For y = 1 and 3 the mean is 2 and the squares sum to 2, so s = sqrt(2) ≈ 1.414 and sigma
        // = 1.414 / 1.414 = 1.
        double squares = 0.0;
        for (double y : row.y) squares += (y - point.y) * (y - point.y);
        point.sigma = std::sqrt(squares / (n - 1.0)) / std::sqrt(n);
        break;
      }
      case SigmaSource::kColumn:
        point.sigma = row.sigma;
        break;
      case SigmaSource::kConstant:
        point.sigma = sigma.value;
        break;
      case SigmaSource::kPercent:
        // For example, 2% of y = -5 gives sigma 0.1, while y = 0 gives sigma 0, which is raised
        // below.
        point.sigma = sigma.value / 100.0 * std::fabs(point.y);
        break;
      case SigmaSource::kNone:
        break;
    }
    // The kernel keeps single-precision numbers and refuses anything beyond them.
    const auto inRange = [](double v) { return std::fabs(v) <= std::numeric_limits<float>::max(); };
    // The check comes after unit conversion and averaging, so an x that overflows only once scaled
    // is also caught. The first such row refuses the whole import.
    if (!inRange(point.x) || !inRange(point.y) || !inRange(point.sigma)) {
      fail(result, "line " + std::to_string(row.line) + ": a value is beyond the kernel's range of numbers (3.4e38)",
           row.line);
      return;
    }
    points.push_back(point);
  }

  // A sigma of 0 would be an infinite weight. The smallest non-zero sigma of the same data is
  // the most precise measurement actually seen, so it stands in for "better than measurable".
  double floor = std::numeric_limits<double>::infinity();
  // floor ends as the smallest positive sigma; zeros counts the points whose sigma is not above 0.
  int zeros = 0;
  for (const Triple& point : points) {
    if (point.sigma > 0.0)
      floor = std::min(floor, point.sigma);
    else
      ++zeros;
  }
  // Only an all-zero set fails, because one non-zero sigma is enough for a floor. For example,
  // sigmas 0, 0.2 and 0.05 become 0.05, 0.2 and 0.05, with zeros = 2.
  if (zeros == static_cast<int>(points.size())) {
    fail(result,
         "every standard deviation is 0 (identical replicates, or y = 0 with a percentage): choose a "
         "constant standard deviation");
    return;
  }
  for (Triple& point : points)
    if (point.sigma == 0.0) point.sigma = floor;
  // sigmaFloor stays 0 when nothing was raised, because floor is then only the smallest sigma and
  // not a replacement.
  result.zeroSigmas = zeros;
  result.sigmaFloor = zeros > 0 ? floor : 0.0;

  // 0 means not thinned. The field gets the original count only when thinning happens.
  result.rowsBeforeThinning = 0;
  // Beyond the limit the import is refused with kTooManyPoints unless the user asked for thinning.
  if (static_cast<int>(points.size()) > kMaxImportedPoints) {
    if (!choices.thin) {
      fail(result,
           std::to_string(points.size()) + " points: an experiment holds at most " +
               std::to_string(kMaxImportedPoints) + "; keep fewer rows or thin them",
           0, 0, ImportProblem::kTooManyPoints);
      return;
    }
    // Indices round(i (n - 1) / 49): evenly spread, first and last kept, all distinct for n > 50.
    const int n = static_cast<int>(points.size());
    std::vector<Triple> kept;
    // With n = 99 the index is round(i * 98 / 49) = 2i, so rows 0, 2, ..., 98 are kept: the first
    // and the last plus every second row between them.
    for (int i = 0; i < kMaxImportedPoints; ++i)
      kept.push_back(points[static_cast<size_t>(std::lround(i * (n - 1.0) / (kMaxImportedPoints - 1)))]);
    result.rowsBeforeThinning = n;
    points = std::move(kept);
  }

  result.report.push_back("sigma: " + describeSigma(sigma));
  // The floor is written with formatNumber at full precision, unlike the six-digit shortNumber
  // used in the other report lines.
  if (zeros > 0)
    result.report.push_back(std::to_string(zeros) + " sigma(s) of 0 raised to " + formatNumber(floor) +
                            ", the smallest non-zero sigma");
  // Only fromUnit needs testing, because the checks above leave the two units both set or both
  // empty. The offset appears only when it is non-zero.
  if (!choices.fromUnit.empty())
    result.report.push_back("x converted from " + choices.fromUnit + " to " + choices.toUnit + " (x " +
                            shortNumber(conversion.scale) +
                            (conversion.offset != 0.0 ? " + " + shortNumber(conversion.offset) : std::string()) + ")");
  if (result.rowsBeforeThinning > 0)
    result.report.push_back("thinned " + std::to_string(result.rowsBeforeThinning) + " points to " +
                            std::to_string(kMaxImportedPoints) + ": evenly spread by row, the first and the last kept");
  // ok is set last, once every check has passed.
  result.points = std::move(points);
  result.ok = true;
}

ImportResult importTriples(std::string_view text, const ImportChoices& choices) {
  ImportResult result;
  // The layout and its description stay in the result even on refusal, so a caller can show what
  // was detected.
  result.layout = detectLayout(text);
  const Layout& layout = result.layout;
  result.report.push_back(describeLayout(layout));
  // firstDataLine 0 means detectLayout found no data row.
  if (layout.firstDataLine == 0) {
    fail(result, "no data: no line holds two or more numbers and nothing else");
    return result;
  }
  // The user's mark wins even where detection found the mark ambiguous. Without a chosen mark, an
  // ambiguous file is refused with kDecimalMark.
  if (choices.decimal) {
    result.decimal = *choices.decimal;
    result.report.push_back("decimal mark: " + decimalMarkName(result.decimal) + " (chosen)");
  } else if (layout.decimalAmbiguous) {
    fail(result,
         "the decimal mark cannot be told from the content: " + layout.ambiguity +
             "; choose a decimal comma or a decimal point",
         0, 0, ImportProblem::kDecimalMark);
    return result;
  } else {
    result.decimal = layout.decimal;
  }

  std::vector<int> yColumns = choices.yColumns;
  // With no y columns chosen, y is the column right after x, e.g. x = 1 gives y = 2.
  if (yColumns.empty()) yColumns.push_back(choices.xColumn + 1);
  // used holds x first, then each y column, then the sigma column, and all of them pass the range
  // check.
  std::vector<int> used{choices.xColumn};
  used.insert(used.end(), yColumns.begin(), yColumns.end());
  if (choices.sigma.source == SigmaSource::kColumn) used.push_back(choices.sigma.column);
  for (int column : used) {
    if (column < 1 || column > layout.columns) {
      fail(result, "column " + std::to_string(column) + " does not exist: the data have " +
                       std::to_string(layout.columns) + " columns");
      return result;
    }
  }
  // Starts at 1 to skip the x entry itself.
  for (size_t i = 1; i < used.size(); ++i) {
    if (used[i] == choices.xColumn) {
      fail(result, "column " + std::to_string(choices.xColumn) + " is x; it cannot also be y or sigma");
      return result;
    }
  }
  // Either bound may be 0, meaning no bound. Two bounds are compared only when both are set.
  if (choices.firstLine > 0 && choices.lastLine > 0 && choices.lastLine < choices.firstLine) {
    fail(result, "the rows to keep end (line " + std::to_string(choices.lastLine) + ") before they start (line " +
                     std::to_string(choices.firstLine) + ")");
    return result;
  }

  std::string columnsText =
      "columns: " + std::to_string(layout.columns) + "; x: " + columnLabel(layout, choices.xColumn) + "; y: ";
  for (size_t i = 0; i < yColumns.size(); ++i) columnsText += (i ? ", " : "") + columnLabel(layout, yColumns[i]);
  if (yColumns.size() > 1) columnsText += " (" + std::to_string(yColumns.size()) + " replicates)";
  result.report.push_back(columnsText);

  std::vector<RowValues> rows;
  // Rows keep their editor line numbers, which the line bounds, the dropped-line list and the
  // messages all use.
  for (const Row& row : splitRows(text, layout.delimiter)) {
    if (row.line < layout.firstDataLine) continue;
    if (choices.firstLine > 0 && row.line < choices.firstLine) continue;
    if (choices.lastLine > 0 && row.line > choices.lastLine) continue;
    // A row with no number at all is listed and skipped. A row with some number but a bad cell in
    // a used column refuses the whole import.
    if (!holdsNumber(row, result.decimal)) {
      result.droppedLines.push_back(row.line);
      continue;
    }
    RowValues values;
    values.line = row.line;
    if (!readCell(row, choices.xColumn, result.decimal, values.x, result)) return result;
    for (int column : yColumns) {
      double y = 0.0;
      if (!readCell(row, column, result.decimal, y, result)) return result;
      values.y.push_back(y);
    }
    if (choices.sigma.source == SigmaSource::kColumn) {
      if (!readCell(row, choices.sigma.column, result.decimal, values.sigma, result)) return result;
      // A sigma of 0 is allowed here, and settlePoints raises it to the floor.
      if (values.sigma < 0.0) {
        fail(result, cellAt(row.line, choices.sigma.column) + ": a standard deviation cannot be negative", row.line,
             choices.sigma.column);
        return result;
      }
    }
    rows.push_back(values);
  }
  // The report names the first and last line kept, not the count of lines in between.
  if (!rows.empty())
    result.report.push_back("rows: " + std::to_string(rows.size()) + " from lines " +
                            std::to_string(rows.front().line) + " to " + std::to_string(rows.back().line));
  if (!result.droppedLines.empty())
    result.report.push_back("left out " + std::to_string(result.droppedLines.size()) +
                            " row(s) without numbers: line(s) " + lineList(result.droppedLines));
  // settlePoints refuses an empty row list itself, after its sigma and unit checks.
  settlePoints(rows, choices, result);
  return result;
}

std::string formatNumber(double value) {
  // -0.0 compares equal to 0.0, so this assignment turns negative zero into positive zero.
  if (value == 0.0) value = 0.0;  // no "-0"
  char buffer[64];
  // to_chars writes eight significant digits in general format and drops trailing zeros; the code
  // below pads them back.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 8);
  // "0" is returned only when to_chars fails.
  if (error != std::errc{}) return "0";
  std::string text(buffer, end);
  const size_t exponent = text.find('e');
  std::string mantissa = text.substr(0, exponent);
  const std::string tail = exponent == std::string::npos ? "" : text.substr(exponent);
  // A mantissa without a point gets one, so 1250 becomes "1250." before padding.
  if (mantissa.find('.') == std::string::npos) mantissa += '.';
  int significant = 0;
  bool started = false;
  // Counts digits from the first non-zero one, so the leading zeros of 0.05 do not count.
  for (char c : mantissa) {
    if (c < '0' || c > '9') continue;
    started = started || c != '0';
    significant += started;
  }
  // 0 becomes "0." with one digit, and padding then gives "0.0000000".
  if (!started) significant = 1;  // zero: its one digit counts
  while (significant++ < 8) mantissa += '0';
  // The loop pads with zeros up to eight significant digits. For example, "0.5" has one digit and
  // becomes "0.50000000", and "1250." has four and becomes "1250.0000".
  return mantissa + tail;
}

// An empty point list gives an empty text.
std::string formatDataFile(const std::vector<Triple>& points) {
  std::string text;
  for (const Triple& point : points)
    text += formatNumber(point.x) + "  " + formatNumber(point.y) + "  " + formatNumber(point.sigma) + "\n";
  return text;
}

// Gives only the ranges of x and sigma; y is not summarised.
std::string describePoints(const std::vector<Triple>& points) {
  if (points.empty()) return "0 points";
  double xLow = points[0].x, xHigh = xLow, sLow = points[0].sigma, sHigh = sLow;
  for (const Triple& point : points) {
    xLow = std::min(xLow, point.x);
    xHigh = std::max(xHigh, point.x);
    sLow = std::min(sLow, point.sigma);
    sHigh = std::max(sHigh, point.sigma);
  }
  return std::to_string(points.size()) + " points, x " + formatNumber(xLow) + " to " + formatNumber(xHigh) +
         ", sigma " + formatNumber(sLow) + " to " + formatNumber(sHigh);
}

}  // namespace talvor::import
