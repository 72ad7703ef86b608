#pragma once

#include <functional>
#include <string>
#include <vector>

namespace talvorgui {

// A grid's selected block as text for a spreadsheet: one line per row, cells separated by tabs,
// with the grid's header row (row 0) above and its label column (column 0) in front, so the
// pasted numbers keep their names.

// `rows` and `cols` are the block's rows and columns in ascending order (hidden ones left out by
// the caller); `cell(row, col)` gives a cell's text. Row 0 and column 0 are added where the
// block does not hold them already; tabs and line breaks inside a cell become blanks. Every
// line ends in "\n". Empty when the block is.
// A grid's property holding a note that a copy of its cells carries as its first line (what the
// numbers mean), when the property is a non-empty text.
inline constexpr char kGridCopyNote[] = "copyNote";

std::string gridBlockText(const std::function<std::string(int row, int col)>& cell, std::vector<int> rows,
                          std::vector<int> cols);

}  // namespace talvorgui
