/*
 * Reads a 96-well plate export and a map of titration series, and turns the wells the map names
 * into one set of triples per series. The layouts of both texts are detected first, and their
 * decimal marks are settled before anything is parsed. Each plate line is indexed by its row
 * letter. Then every map line picks one well's value out of that index. Values are grouped by
 * series and x, and each series' groups go through settlePoints with the caller's choices. The
 * first fault at any step ends the import with an error naming the file, line and column.
 */
#include "import/plate_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace talvor::import {

namespace {

constexpr int kPlateRows = 8;
constexpr int kPlateColumns = 12;

struct WellCell {
  const Row* row = nullptr;  // the plate row that holds the well
  int column = 0;            // 1-based cell of that row
};

// "B7", "b07": the plate row 0..7 and column 1..12.
bool parseWell(std::string_view text, int& plateRow, int& plateColumn) {
  // The text must be two or three characters: a row letter, then one or two digits. So "b07" reads
  // as B7, while "A0", "A13" and "A100" fail. The outputs are written only on success.
  if (text.size() < 2 || text.size() > 3) return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (letter < 'A' || letter > 'H') return false;
  int column = 0;
  for (char c : text.substr(1)) {
    if (c < '0' || c > '9') return false;
    column = column * 10 + (c - '0');
  }
  if (column < 1 || column > kPlateColumns) return false;
  plateRow = letter - 'A';
  plateColumn = column;
  return true;
}

std::string where(std::string_view file, int line, int column) {
  return std::string(file) + " line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A chosen mark overrides detection. Without one, an ambiguous layout sets `error` but still
// returns the detected default, so the caller must check `error`. Both files write the same
// string, so the map's message replaces the plate's when both are ambiguous.
DecimalMark markFor(const Layout& layout, const std::optional<DecimalMark>& chosen, std::string_view file,
                    std::string& error) {
  if (chosen) return *chosen;
  if (layout.decimalAmbiguous)
    error = std::string(file) + ": the decimal mark cannot be told from the content: " + layout.ambiguity +
            "; choose a decimal comma or a decimal point";
  return layout.decimal;
}

}  // namespace

// Each character is either kept or becomes '_', so "pH 7.5/a" gives "pH_7_5_a". Only an empty name
// gives "_".
std::string fileNamePart(std::string_view series) {
  std::string part;
  for (char c : series) part += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  return part.empty() ? "_" : part;
}

PlateResult importPlate(std::string_view plateText, std::string_view mapText, const ImportChoices& choices) {
  PlateResult result;
  // Every early return below reports kInput unless it sets another problem; only a run that
  // reaches the end reports kNone.
  result.problem = ImportProblem::kInput;  // until the end
  result.plateLayout = detectLayout(plateText);
  result.mapLayout = detectLayout(mapText);
  std::string error;
  const DecimalMark plateMark = markFor(result.plateLayout, choices.decimal, "plate", error);
  const DecimalMark mapMark = markFor(result.mapLayout, choices.decimal, "map", error);
  if (!error.empty()) {
    result.error = error;
    result.problem = ImportProblem::kDecimalMark;
    return result;
  }
  result.report.push_back("plate: delimiter " + delimiterName(result.plateLayout.delimiter) + ", decimal mark " +
                          decimalMarkName(plateMark));

  // The plate's rows: the first line whose first cell is the row's letter.
  const std::vector<Row> plateRows = splitRows(plateText, result.plateLayout.delimiter);
  // These point into plateRows, which lives to the end of the function. The first line whose first
  // cell is a single letter A to H claims that letter, and later lines with the same letter are
  // ignored. A letter never seen stays null.
  std::array<const Row*, kPlateRows> rowOf{};
  for (const Row& row : plateRows) {
    if (row.cells.empty() || row.cells[0].size() != 1) continue;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(row.cells[0][0])));
    if (letter >= 'A' && letter <= 'H' && !rowOf[letter - 'A']) rowOf[letter - 'A'] = &row;
  }

  struct Group {
    std::string series;
    double x = 0.0;
    RowValues values;
  };
  std::vector<std::string> seriesNames;
  std::vector<Group> groups;
  const std::vector<Row> mapRows = splitRows(mapText, result.mapLayout.delimiter);
  int wells = 0;
  for (const Row& row : mapRows) {
    // Every map line, the column-name line included, needs three cells.
    if (row.cells.size() < 3) {
      result.error = "map line " + std::to_string(row.line) + ": needs three cells: series, well, x";
      return result;
    }
    int plateRow = 0, plateColumn = 0;
    double x = 0.0;
    // Only the first line may fail here, and it is then taken as column names. A later failing
    // line stops the import: the column reported is 3 when the well parses, so the x is at fault,
    // and 2 otherwise.
    if (!parseWell(row.cells[1], plateRow, plateColumn) || !parseNumber(row.cells[2], mapMark, x)) {
      // The column names, once, on the first line.
      if (&row == &mapRows.front()) continue;
      result.error = where("map", row.line, parseWell(row.cells[1], plateRow, plateColumn) ? 3 : 2) +
                     ": expected a well from A1 to H12 and its x, found \"" + row.cells[1] + "\", \"" + row.cells[2] +
                     "\"";
      return result;
    }
    const Row* source = rowOf[plateRow];
    // A well whose row letter no plate line starts with stops the import.
    if (!source) {
      result.error = "plate: no row " + std::string(1, static_cast<char>('A' + plateRow)) + " for well " +
                     row.cells[1] + " (map line " + std::to_string(row.line) + ")";
      return result;
    }
    // Cell 1 holds the row letter, so well B7 is plate row 1, cell 8, index 7.
    const int cell = plateColumn + 1;  // after the row's letter
    double value = 0.0;
    // A well past the end of its row's cells counts as empty, just like an empty cell.
    if (cell > static_cast<int>(source->cells.size()) || source->cells[cell - 1].empty()) {
      result.error = where("plate", source->line, cell) + ": well " + row.cells[1] + " is empty";
      return result;
    }
    if (!parseNumber(source->cells[cell - 1], plateMark, value)) {
      result.error = where("plate", source->line, cell) + ": \"" + source->cells[cell - 1] + "\" (well " +
                     row.cells[1] + ") is not a number";
      return result;
    }
    ++wells;
    const std::string& series = row.cells[0];
    if (std::find(seriesNames.begin(), seriesNames.end(), series) == seriesNames.end()) seriesNames.push_back(series);
    // Replicates are the wells of one series with exactly equal x. Each new pair opens a group in
    // map order, carrying its x and the map line where it first occurs. Every further well adds
    // its value to that group's y.
    auto group =
        std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.series == series && g.x == x; });
    if (group == groups.end()) {
      groups.push_back({series, x, RowValues{x, {}, 0.0, row.line}});
      group = groups.end() - 1;
    }
    group->values.y.push_back(value);
  }
  if (seriesNames.empty()) {
    result.error = "map: no wells listed (columns series, well, x)";
    return result;
  }
  result.report.push_back("map: " + std::to_string(wells) + " wells in " + std::to_string(seriesNames.size()) +
                          " series");

  // Series are handled in the order the map first names them, each with its groups in
  // first-appearance order. The first series that fails stops everything and passes on its
  // problem.
  for (const std::string& name : seriesNames) {
    std::vector<RowValues> rows;
    for (const Group& group : groups)
      if (group.series == name) rows.push_back(group.values);
    ImportResult settled;
    settlePoints(rows, choices, settled);
    if (!settled.ok) {
      result.error = "series " + name + ": " + settled.error;
      result.problem = settled.problem;
      return result;
    }
    // The lines carried are map lines, not lines of a data file, so each point's line is cleared.
    for (Triple& point : settled.points) point.line = 0;
    result.series.push_back({name, settled.points, settled.report});
  }
  result.ok = true;
  result.problem = ImportProblem::kNone;
  return result;
}

}  // namespace talvor::import
