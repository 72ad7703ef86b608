/*
 * Checks fixed-column reads: fieldAt takes a trimmed field by 1-based start column and width,
 * giving an empty text past the line's end, and leadingNumber and leadingInteger read the longest
 * numeric prefix, 0 when there is none.
 */
#include "core/fixed_column.h"

#include <gtest/gtest.h>

using namespace talvorgui;

namespace {

TEST(FixedColumnTest, TakesTrimmedFieldsByColumn) {
  const std::string line = " Total number of experiments =   3";
  EXPECT_EQ(fieldAt(line, 2, 29), "Total number of experiments =");
  EXPECT_EQ(fieldAt(line, 31, 4), "3");
  EXPECT_EQ(fieldAt(line, 40, 5), "");
  EXPECT_EQ(fieldFrom(line, 31), "3");
}

TEST(FixedColumnTest, ReadsNumbersLeniently) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"   0.5000000E+00", 0.5}, {"-12.5abc", -12.5}, {"  7 8", 7.0}, {"abc", 0.0}, {"", 0.0}, {"1.5E", 1.5},
      {"2e-3x", 0.002},          {"-", 0.0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
  EXPECT_EQ(leadingInteger(" 12.9"), 12);
  EXPECT_EQ(leadingInteger("x"), 0);
}

}  // namespace
