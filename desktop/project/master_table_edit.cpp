#include <algorithm>

#include "core/format_pattern.h"
#include "project/master_table.h"

namespace talvorgui {

MasterColumn masterColumnKind(const MasterTable& table, int col) {
  if (col <= 0) return MasterColumn::kHeader;
  if (col == table.cols - 1) return MasterColumn::kLink;
  return col % 2 == 1 ? MasterColumn::kValue : MasterColumn::kFix;
}

std::string toggledFixMark(const std::string& text) {
  if (text.empty()) return "F";
  if (text == "F" || text == "f") return {};
  return text;
}

void commitMasterCells(MasterTable& table, const ProjectModel& project, const CellRange& range,
                       const std::string& text) {
  const int secondRowsEnd = masterLayout(project).freeEnergyRows;
  const auto scans = [&](int experiment) {
    return experiment >= 1 && experiment <= kMaxExperiments && project.experiments[experiment - 1].type >= kFolding;
  };
  const int top = std::max(1, std::min(range.top, range.bottom));
  const int bottom = std::min(table.rows - 1, std::max(range.top, range.bottom));
  const int left = std::max(1, std::min(range.left, range.right));
  const int right = std::min(table.cols - 1, std::max(range.left, range.right));
  for (int c = left; c <= right; ++c) {
    for (int r = top; r <= bottom; ++r) {
      const bool secondRow = r % 2 == 0 && r <= secondRowsEnd;
      switch (masterColumnKind(table, c)) {
        case MasterColumn::kFix:
          if ((text.empty() || text == "F" || text == "f") && (!secondRow || scans(c / 2))) table.text(r, c) = text;
          break;
        case MasterColumn::kValue:
          if (!secondRow || scans((c + 1) / 2)) table.text(r, c) = formatPattern(text, "0.0000000E+00");
          break;
        case MasterColumn::kLink:
          if (!secondRow || scans(1)) table.text(r, c) = formatPattern(text, "@@@@@@@@@@");
          break;
        case MasterColumn::kHeader:
          break;
      }
    }
  }
}

}  // namespace talvorgui
