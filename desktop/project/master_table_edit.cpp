/*
 * Turns a typed text or a Fix click into new cell texts of the master table. Each column's role
 * follows from its index. commitMasterCells orders and cuts the range, refuses commas aimed at
 * value columns, and writes only into cells whose column and row take the text.
 */
#include <algorithm>

#include "core/fixed_column.h"
#include "core/format_pattern.h"
#include "project/master_table.h"

namespace talvorgui {

// With two experiments (6 columns), 1 and 3 are values, 2 and 4 are fix marks and 5 holds the link
// patterns. Value column c belongs to experiment (c + 1) / 2, and fix column c to c / 2.
MasterColumn masterColumnKind(const MasterTable& table, int col) {
  if (col <= 0) return MasterColumn::kHeader;
  if (col == table.cols - 1) return MasterColumn::kLink;
  return col % 2 == 1 ? MasterColumn::kValue : MasterColumn::kFix;
}

// Any other text, such as a number, is returned unchanged.
std::string toggledFixMark(const std::string& text) {
  if (text.empty()) return "F";
  if (text == "F" || text == "f") return {};
  return text;
}

std::string commaRefusal(const std::string& place, const std::string& text) {
  return place + ": \"" + text +
         "\" is not taken as a number: the decimal separator is a point (4.5), and numbers are typed without "
         "commas. The value was left as it was.";
}

std::string commitMasterCells(MasterTable& table, const ProjectModel& project, const CellRange& range,
                              const std::string& text) {
  const MasterLayout layout = masterLayout(project);
  const int secondRowsEnd = layout.freeEnergyRows;
  const auto scans = [&](int experiment) {
    return experiment >= 1 && experiment <= kMaxExperiments && project.experiments[experiment - 1].type >= kFolding;
  };
  // The range is ordered and cut to the data cells. A range of row 0, column 0 ends with top 1
  // above bottom 0, so nothing is written.
  const int top = std::max(1, std::min(range.top, range.bottom));
  const int bottom = std::min(table.rows - 1, std::max(range.top, range.bottom));
  const int left = std::max(1, std::min(range.left, range.right));
  const int right = std::min(table.cols - 1, std::max(range.left, range.right));
  // A comma would be read as a thousands separator ("4,5" as 45): a value cell refuses it,
  // while link patterns are lists with commas.
  if (text.find(',') != std::string::npos) {
    // Only the first value column is named, and the whole commit stops. A range without value
    // columns lets a comma through.
    for (int c = left; c <= right; ++c) {
      if (masterColumnKind(table, c) != MasterColumn::kValue) continue;
      const std::string row = trimmed(table.text(top, 0));
      return commaRefusal("Master table, row " + std::to_string(top) + (row.empty() ? "" : " (" + row + ")") +
                              ", column " + trimmed(table.text(0, c)),
                          text);
    }
  }
  for (int c = left; c <= right; ++c) {
    for (int r = top; r <= bottom; ++r) {
      // Even rows up to m hold the second variables.
      const bool secondRow = r % 2 == 0 && r <= secondRowsEnd;
      switch (masterColumnKind(table, c)) {
        case MasterColumn::kFix:
          if ((text.empty() || text == "F" || text == "f") && (!secondRow || scans(c / 2))) table.text(r, c) = text;
          break;
        case MasterColumn::kValue:
          if (!secondRow || scans((c + 1) / 2)) table.text(r, c) = formatPattern(text, "0.0000000E+00");
          break;
        case MasterColumn::kLink:
          if (!secondRow || scans(1) || experimentsWithLine(project, layout, r) >= 2)
            table.text(r, c) = formatPattern(text, "@@@@@@@@@@");
          break;
        case MasterColumn::kHeader:
          break;
      }
    }
  }
  return {};
}

}  // namespace talvorgui
