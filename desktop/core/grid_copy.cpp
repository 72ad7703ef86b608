/*
 * Turns a selected grid block into tab-separated text lines: it adds the header row and label
 * column, then walks the cells row by row.
 */
#include "core/grid_copy.h"

#include <algorithm>

namespace talvorgui {

namespace {

std::string oneLine(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

std::string gridBlockText(const std::function<std::string(int row, int col)>& cell, std::vector<int> rows,
                          std::vector<int> cols) {
  if (rows.empty() || cols.empty()) return {};
  // Rows are ascending, so checking the front is enough; rows {3, 5} become {0, 3, 5}, while {0,
  // 4} stays as it is.
  if (rows.front() != 0) rows.insert(rows.begin(), 0);
  if (cols.front() != 0) cols.insert(cols.begin(), 0);
  std::string text;
  for (int row : rows) {
    for (size_t i = 0; i < cols.size(); ++i) {
      if (i > 0) text += '\t';
      text += oneLine(cell(row, cols[i]));
    }
    text += '\n';
  }
  return text;
}

}  // namespace talvorgui
