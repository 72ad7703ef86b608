/*
 * Checks gridBlockText, which copies chosen rows and columns of a grid as tab-separated lines. It
 * prefixes header row 0 and label column 0 even when they are not selected, and takes each cell's
 * text from a callback.
 */
#include "core/grid_copy.h"

#include <gtest/gtest.h>

namespace talvorgui {
namespace {

// A 4 x 4 grid whose cell (r, c) reads "rc", headers "h0".."h3" in row 0 and "l1".."l3" in
// column 0.
std::string cell(int row, int col) {
  if (row == 0) return "h" + std::to_string(col);
  if (col == 0) return "l" + std::to_string(row);
  return std::to_string(row) + std::to_string(col);
}

// Selecting row or column 0 does not repeat it, unlisted rows are skipped, and no rows give an
// empty text.
TEST(GridCopy, BlocksGetTheirHeaders) {
  struct Case {
    const char* name;
    std::vector<int> rows;
    std::vector<int> cols;
    std::string text;
  } cases[] = {
      {"inner 3x2", {1, 2, 3}, {2, 3}, "h0\th2\th3\nl1\t12\t13\nl2\t22\t23\nl3\t32\t33\n"},
      {"one cell", {2}, {2}, "h0\th2\nl2\t22\n"},
      {"block with its headers", {0, 1}, {0, 1}, "h0\th1\nl1\t11\n"},
      {"hidden row left out", {1, 3}, {1}, "h0\th1\nl1\t11\nl3\t31\n"},
      {"empty", {}, {1}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(gridBlockText(cell, c.rows, c.cols), c.text) << c.name;
}

// Each tab, CR and LF becomes one blank, so CR LF gives two.
TEST(GridCopy, TabsAndBreaksInsideACellBecomeBlanks) {
  const auto odd = [](int row, int col) { return row == 1 && col == 1 ? std::string("a\tb\r\nc") : std::string("x"); };
  EXPECT_EQ(gridBlockText(odd, {1}, {1}), "x\tx\nx\ta b  c\n");
}

}  // namespace
}  // namespace talvorgui
