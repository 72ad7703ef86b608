#pragma once
// The layout of delimited text as instruments and spreadsheets export it: which character
// separates the cells, which leading lines are a header, and whether the decimal mark is a point
// or a comma. Everything is detected from the content and reported; where the content allows
// both decimal readings the layout says so and the caller must choose.

#include <string>
#include <string_view>
#include <vector>

namespace talvor::import {

enum class Delimiter { kComma, kSemicolon, kTab, kBlanks };
enum class DecimalMark { kPoint, kComma };

// One non-blank line of the text, cut into cells (quotes removed, blanks around cells trimmed).
// `line` counts every line of the text from 1, blank ones included, as an editor shows them.
struct Row {
  int line = 0;
  std::vector<std::string> cells;
};

struct Layout {
  Delimiter delimiter = Delimiter::kBlanks;
  DecimalMark decimal = DecimalMark::kPoint;
  // Both readings fit the numbers (a point and a comma both occur as decimal marks, or every
  // comma could be a thousands separator): `decimal` is then only a default and `ambiguity`
  // says why the text cannot tell.
  bool decimalAmbiguous = false;
  std::string ambiguity;
  // The first line of the decimal evidence: where a number with the detected mark first occurs;
  // 0 when no number has a decimal part.
  int decimalEvidenceLine = 0;
  // The first line with a comma between digits inside a cell ("0,5"), whatever was decided; 0
  // when none (a comma that separates cells never counts).
  int decimalCommaLine = 0;
  // Lines before the first data line that are not blank: titles and column names. The first
  // data line is the first line whose cells are all numbers, at least two of them.
  int headerLines = 0;
  int firstDataLine = 0;  // 0 when no line holds data
  int columns = 0;        // the most cells a data row has
  // The names of the columns from the last header line, when it has one per column.
  std::vector<std::string> columnNames;
};

Layout detectLayout(std::string_view text);

// The text's non-blank lines cut at `delimiter`. Accepts LF and CR LF and a leading byte-order
// mark.
std::vector<Row> splitRows(std::string_view text, Delimiter delimiter);

// Reads one cell as a number written with `mark`: an optional sign, digits with at most one
// decimal mark, an optional exponent; no grouping marks, no blanks inside, nothing else.
bool parseNumber(std::string_view cell, DecimalMark mark, double& value);

// Whether the text looks written with decimal commas, and the first line that shows it. It
// answers from the same detection as the reader: a comma between digits inside cells that
// semicolons, tabs or blanks separate (for example "0,5;12,25" or "0,5  12,25  0,01"); a comma
// that separates cells ("0.5,12.25" or "1,2,3") is not a decimal comma. `line` is 0 when not.
struct DecimalCommaFinding {
  bool decimalCommas = false;
  int line = 0;
};
DecimalCommaFinding findDecimalCommas(std::string_view text);

std::string delimiterName(Delimiter delimiter);
std::string decimalMarkName(DecimalMark mark);
// One line for the user: "delimiter: semicolon; header lines: 2 (lines 1-2); decimal mark:
// comma (from line 3)".
std::string describeLayout(const Layout& layout);

}  // namespace talvor::import
