/*
 * Reads delimited numeric text. Non-blank lines are kept with their editor line numbers, and the
 * delimiter is chosen by how many lines holding digits carry a tab, a semicolon or a comma; each
 * line is then split into cells. detectLayout decides the decimal mark from the cells themselves
 * and marks it ambiguous when both marks occur, or when every use of the one mark looks like
 * thousands grouping. It counts header rows up to the first row of two or more numbers.
 * parseNumber is the single number reader and accepts one decimal mark per call.
 */
#include "import/delimited_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace talvor::import {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Carriage returns count as blanks here, so CRLF text trims the same as LF text.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (isBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

struct TextLine {
  int number = 0;
  std::string_view text;
};

// Every line that holds more than blanks, numbered as an editor numbers them.
std::vector<TextLine> nonBlankLines(std::string_view text) {
  // A UTF-8 byte-order mark before the first line is skipped, so it does not spoil the first cell.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<TextLine> lines;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line needs no newline, and a trailing newline ends the loop without adding an empty
    // line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Blank lines still advance the number although they are not kept, so the numbers match an
    // editor's.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!trimmed(line).empty()) lines.push_back({number, line});
  }
  return lines;
}

// Runs of spaces and tabs act as one separator, and leading or trailing blanks make no empty
// cells, e.g. "  1  2 " gives two cells.
std::vector<std::string> splitBlanks(std::string_view line) {
  std::vector<std::string> cells;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isBlank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    if (at > start) cells.emplace_back(line.substr(start, at - start));
  }
  return cells;
}

// Cells between single separators; a cell in double quotes may hold the separator, and a doubled
// quote inside it stands for one.
std::vector<std::string> splitAt(std::string_view line, char separator) {
  std::vector<std::string> cells;
  size_t at = 0;
  // Each pass skips the leading blanks of one cell but never the separator itself, which matters
  // when the separator is a tab.
  while (true) {
    while (at < line.size() && line[at] != separator && isBlank(line[at])) ++at;
    std::string cell;
    // A quoted cell is read up to its closing quote. Any text after that quote, up to the
    // separator, is appended to it. For example, "a""b";2 split at ';' gives a"b and 2.
    if (at < line.size() && line[at] == '"') {
      ++at;
      while (at < line.size()) {
        if (line[at] == '"') {
          if (at + 1 < line.size() && line[at + 1] == '"') {
            cell += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        cell += line[at++];
      }
      while (at < line.size() && line[at] != separator) cell += line[at++];
    } else {
      while (at < line.size() && line[at] != separator) cell += line[at++];
    }
    // Cells are trimmed, so "1 , 2" split at commas gives "1" and "2".
    cells.emplace_back(trimmed(cell));
    if (at >= line.size()) break;
    ++at;  // the separator
  }
  while (!cells.empty() && cells.back().empty()) cells.pop_back();
  // Trailing empty cells have been dropped, so "1;2;" gives two cells. Empty cells in the middle
  // stay, which keeps column numbers in place.
  return cells;
}

std::vector<std::string> splitLine(std::string_view line, Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::kComma:
      return splitAt(line, ',');
    case Delimiter::kSemicolon:
      return splitAt(line, ';');
    case Delimiter::kTab:
      return splitAt(line, '\t');
    case Delimiter::kBlanks:
      return splitBlanks(line);
  }
  // Reached only for a value outside the enum.
  return {};
}

// A number written with `mark` that really uses it: "0,5" for the comma, "0.5" for the point.
bool usesMark(std::string_view cell, DecimalMark mark) {
  double value = 0.0;
  const char sign = mark == DecimalMark::kComma ? ',' : '.';
  // A cell without the mark, like "5", is no evidence for either mark.
  return cell.find(sign) != std::string_view::npos && parseNumber(cell, mark, value);
}

// "1,250" or "12.500": one to three digits (not starting with 0), the mark, exactly three
// digits. Written in a language that groups thousands with that mark it is a whole number.
bool looksLikeGrouping(std::string_view cell) {
  if (!cell.empty() && (cell.front() == '-' || cell.front() == '+')) cell.remove_prefix(1);
  const size_t mark = cell.find_first_of(".,");
  // "1,250" passes this test. "0,250" (leading 0), "12,50" (two digits after the mark) and
  // "1234,567" (four before it) fail.
  if (mark == std::string_view::npos || mark == 0 || mark > 3 || cell.front() == '0') return false;
  if (cell.size() - mark - 1 != 3) return false;
  return std::all_of(cell.begin(), cell.begin() + mark, isDigit) &&
         std::all_of(cell.begin() + mark + 1, cell.end(), isDigit);
}

// Used when the mark is ambiguous: a cell counts as a number if it reads with either mark.
bool anyNumber(std::string_view cell) {
  double value = 0.0;
  return parseNumber(cell, DecimalMark::kPoint, value) || parseNumber(cell, DecimalMark::kComma, value);
}

// Lines written as numbers separated by blanks, each with a decimal comma or none: "0,5  12,25".
bool blanksWithDecimalCommas(const std::vector<TextLine>& lines) {
  int withCommas = 0;
  for (const TextLine& line : lines) {
    // A line without a comma neither confirms nor refutes the form. A single comma line whose
    // blank-separated cells are not all comma numbers, or that has fewer than two cells, settles
    // it as not this form.
    if (line.text.find(',') == std::string_view::npos) continue;
    const std::vector<std::string> cells = splitBlanks(line.text);
    if (cells.size() < 2) return false;
    double value = 0.0;
    for (const std::string& cell : cells)
      if (!parseNumber(cell, DecimalMark::kComma, value)) return false;
    ++withCommas;
  }
  // At least one line must show the form, so text with no commas gives false.
  return withCommas > 0;
}

Delimiter detectDelimiter(const std::vector<TextLine>& lines) {
  int digitLines = 0, tabs = 0, semicolons = 0, commas = 0;
  for (const TextLine& line : lines) {
    // Only lines with a digit vote, so text headers do not sway the result.
    if (std::none_of(line.text.begin(), line.text.end(), isDigit)) continue;
    ++digitLines;
    tabs += line.text.find('\t') != std::string_view::npos;
    semicolons += line.text.find(';') != std::string_view::npos;
    commas += line.text.find(',') != std::string_view::npos;
  }
  // Most of the lines that hold numbers must show the separator: a title with a stray semicolon
  // does not make a blank-separated file semicolon-separated.
  const auto most = [&](int count) { return count > 0 && 2 * count >= digitLines; };
  // A separator wins when it occurs on at least half the voting lines, e.g. 5 of 10. Tab is tried
  // before semicolon and semicolon before comma, so a semicolon file with decimal commas on every
  // line still comes out semicolon-separated.
  if (most(tabs)) return Delimiter::kTab;
  if (most(semicolons)) return Delimiter::kSemicolon;
  // Commas on most lines may still be decimal commas in a blank-separated file such as "0,5
  // 12,25", and that form stays kBlanks.
  if (most(commas) && !blanksWithDecimalCommas(lines)) return Delimiter::kComma;
  return Delimiter::kBlanks;
}

// Empty cells are skipped. Any other cell that fails to parse makes the row a text row. At least
// two numbers are needed, so a title holding one lone number does not start the data.
bool dataRow(const std::vector<std::string>& cells, DecimalMark mark, bool eitherMark) {
  int numbers = 0;
  for (const std::string& cell : cells) {
    if (cell.empty()) continue;
    double value = 0.0;
    if (eitherMark ? !anyNumber(cell) : !parseNumber(cell, mark, value)) return false;
    ++numbers;
  }
  return numbers >= 2;
}

}  // namespace

// Rebuilds the cell in the form from_chars reads: an optional sign (a '+' is dropped), digits, the
// chosen mark turned into '.', more digits and an optional exponent. from_chars must consume all
// of it and give a finite value. The other mark, inner spaces or thousands groups make the parse
// fail, e.g. "1,5" read with a point.
bool parseNumber(std::string_view cell, DecimalMark mark, double& value) {
  const char decimal = mark == DecimalMark::kComma ? ',' : '.';
  std::string text;
  size_t at = 0;
  if (at < cell.size() && (cell[at] == '+' || cell[at] == '-')) {
    if (cell[at] == '-') text += '-';
    ++at;
  }
  int digits = 0;
  while (at < cell.size() && isDigit(cell[at])) text += cell[at++], ++digits;
  if (at < cell.size() && cell[at] == decimal) {
    text += '.';
    ++at;
    while (at < cell.size() && isDigit(cell[at])) text += cell[at++], ++digits;
  }
  // At least one digit is needed on either side of the mark: ".5" and "5." pass, while "." and "-"
  // fail.
  if (digits == 0) return false;
  if (at < cell.size() && (cell[at] == 'e' || cell[at] == 'E')) {
    text += 'e';
    ++at;
    if (at < cell.size() && (cell[at] == '+' || cell[at] == '-')) text += cell[at++];
    int exponentDigits = 0;
    while (at < cell.size() && isDigit(cell[at])) text += cell[at++], ++exponentDigits;
    // An 'e' must be followed by digits, so "1e" and "1e+" fail.
    if (exponentDigits == 0) return false;
  }
  if (at != cell.size()) return false;
  double parsed = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // An out-of-range value such as "1e999" fails here instead of becoming infinity.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// Line numbers come from nonBlankLines, so blank lines are absent but still counted.
std::vector<Row> splitRows(std::string_view text, Delimiter delimiter) {
  std::vector<Row> rows;
  for (const TextLine& line : nonBlankLines(text)) rows.push_back({line.number, splitLine(line.text, delimiter)});
  return rows;
}

Layout detectLayout(std::string_view text) {
  Layout layout;
  const std::vector<TextLine> lines = nonBlankLines(text);
  layout.delimiter = detectDelimiter(lines);
  const std::vector<Row> rows = splitRows(text, layout.delimiter);

  // The decimal mark from the numbers themselves: cells that read as numbers with a comma, and
  // cells that read as numbers with a point. A comma that separates cells is never a decimal.
  int commaLine = 0, pointLine = 0;
  bool commasAllGrouping = true, pointsAllGrouping = true;
  for (const Row& row : rows) {
    for (const std::string& cell : row.cells) {
      if (usesMark(cell, DecimalMark::kComma)) {
        if (commaLine == 0) commaLine = row.line;
        // A grouping flag stays true only while every cell using that mark looks like a thousands
        // group.
        commasAllGrouping = commasAllGrouping && looksLikeGrouping(cell);
      } else if (usesMark(cell, DecimalMark::kPoint)) {
        if (pointLine == 0) pointLine = row.line;
        pointsAllGrouping = pointsAllGrouping && looksLikeGrouping(cell);
      }
    }
  }
  layout.decimalCommaLine = commaLine;
  // Both marks occur, so the result is ambiguous and layout.decimal is left unset here.
  if (commaLine != 0 && pointLine != 0) {
    layout.decimalAmbiguous = true;
    layout.ambiguity = "numbers with a decimal point (line " + std::to_string(pointLine) +
                       ") and with a decimal comma (line " + std::to_string(commaLine) + ") both occur";
  } else if (commaLine != 0) {
    layout.decimal = DecimalMark::kComma;
    layout.decimalEvidenceLine = commaLine;
    if (commasAllGrouping) {
      layout.decimalAmbiguous = true;
      layout.ambiguity = "every comma stands before three digits (line " + std::to_string(commaLine) +
                         "), so it may separate thousands";
    }
  } else if (pointLine != 0) {
    layout.decimalEvidenceLine = pointLine;
    // In a comma-separated file the point-grouping ambiguity is never raised, e.g. cells "1.250"
    // and "2.500" pass without the flag.
    if (pointsAllGrouping && layout.delimiter != Delimiter::kComma) {
      layout.decimalAmbiguous = true;
      layout.ambiguity = "every point stands before three digits (line " + std::to_string(pointLine) +
                         "), so it may separate thousands";
    }
  }

  bool headerDone = false;
  const Row* lastHeader = nullptr;
  for (const Row& row : rows) {
    // With an ambiguous mark either mark makes a cell a number, so the header still ends at the
    // first numeric row.
    const bool data = dataRow(row.cells, layout.decimal, layout.decimalAmbiguous);
    if (!headerDone) {
      if (!data) {
        // Every row before the first data row counts as a header line. After the data start, no
        // row is counted as a header.
        ++layout.headerLines;
        lastHeader = &row;
        continue;
      }
      headerDone = true;
      layout.firstDataLine = row.line;
    }
    // columns is the widest data row, and text rows after the data start do not widen it.
    if (data) layout.columns = std::max(layout.columns, static_cast<int>(row.cells.size()));
  }
  // With no data row at all, the header count is reset and firstDataLine is never set.
  if (!headerDone) {
    layout.headerLines = 0;
    return layout;
  }
  // The last header row supplies column names only when it has exactly as many cells as the widest
  // data row.
  if (lastHeader && static_cast<int>(lastHeader->cells.size()) == layout.columns)
    layout.columnNames = lastHeader->cells;
  return layout;
}

// The comma line is reported even when detectLayout found the mark ambiguous.
DecimalCommaFinding findDecimalCommas(std::string_view text) {
  const Layout layout = detectLayout(text);
  return {layout.decimalCommaLine != 0, layout.decimalCommaLine};
}

std::string delimiterName(Delimiter delimiter) {
  switch (delimiter) {
    case Delimiter::kComma:
      return "comma";
    case Delimiter::kSemicolon:
      return "semicolon";
    case Delimiter::kTab:
      return "tab";
    case Delimiter::kBlanks:
      return "blanks";
  }
  return "";
}

std::string decimalMarkName(DecimalMark mark) { return mark == DecimalMark::kComma ? "comma" : "point"; }

std::string describeLayout(const Layout& layout) {
  std::string text =
      "delimiter: " + delimiterName(layout.delimiter) + "; header lines: " + std::to_string(layout.headerLines);
  // The first data line is named only when header lines exist.
  if (layout.headerLines > 0 && layout.firstDataLine > 0)
    text += " (before line " + std::to_string(layout.firstDataLine) + ")";
  text += "; decimal mark: ";
  // Ambiguity takes precedence over the evidence line. No evidence line means no cell used either
  // mark.
  if (layout.decimalAmbiguous)
    text += "cannot be told (" + layout.ambiguity + ")";
  else if (layout.decimalEvidenceLine == 0)
    text += "none used (whole numbers)";
  else
    text += decimalMarkName(layout.decimal) + " (from line " + std::to_string(layout.decimalEvidenceLine) + ")";
  return text;
}

}  // namespace talvor::import
