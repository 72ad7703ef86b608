/*
 * Checks formatPattern, which formats numbers by a pattern of required 0 digits, optional # digits
 * and an E+00 exponent, and right-aligns text to the width of its @ signs. parseNumber,
 * shortestText and the distinct tick labels are checked alongside it.
 */
#include "core/format_pattern.h"

#include <gtest/gtest.h>

using namespace talvorgui;

namespace {

struct PatternCase {
  double value;
  const char* pattern;
  const char* expected;
};

// Patterns and values as the program uses them: master-table values, answer-file conditions,
// model-file coefficients, simulation abscissae, graph labels.
const PatternCase kPatternCases[] = {
    {2.5, "0.0000000E+00", "2.5000000E+00"},
    {-1e-3, "0.0000000E+00", "-1.0000000E-03"},
    {0.0, "0.0000000E+00", "0.0000000E+00"},
    {12345.678, "0.0000000E+00", "1.2345678E+04"},
    {9.999999999, "0.0000000E+00", "1.0000000E+01"},
    {1.5e-120, "0.0000000E+00", "1.5000000E-120"},
    {1.0, "####0.0###", "1.0"},
    {0.123456, "####0.0###", "0.1235"},
    {10.5, "####0.0###", "10.5"},
    {3.14159, "#####0.0", "3.1"},
    {0.0, "#####0.0", "0.0"},
    {-2.25, "#####0.0", "-2.3"},
    {0.125, "0.00", "0.13"},
    {1.0, "0.00", "1.00"},
    {2.0, "00.00", "02.00"},
    {12.5, "00.00", "12.50"},
    {0.0, "00.00", "00.00"},
    {1.5, "0000.000000", "0001.500000"},
    {0.0, "0000.000000", "0000.000000"},
    {291.0, "000.00", "291.00"},
    {0.0, "000.00", "000.00"},
    {0.2, "###0.0##", "0.2"},
    {100.0, "###0.0##", "100.0"},
    {0.12345, "###0.0##", "0.123"},
    {1.258925, "#####0.0######", "1.258925"},
    {0.0123, "0.0##E+00", "1.23E-02"},
    {5.0, "0.0##E+00", "5.0E+00"},
    {291.4, "##0", "291"},
    {12.6, "####0", "13"},
    {-0.0001, "0.00", "0.00"},
};

// Rounding carries into the exponent, 9.999999999 becoming 1.0000000E+01; halves round away from
// zero, 0.125 to 0.13 and -2.25 to -2.3; and -0.0001 rounded to 0.00 loses its sign.
TEST(FormatPatternTest, FormatsNumbersByPattern) {
  for (const PatternCase& c : kPatternCases)
    EXPECT_EQ(formatPattern(c.value, c.pattern), c.expected) << c.value << " with " << c.pattern;
}

struct TextCase {
  const char* text;
  const char* pattern;
  const char* expected;
};

// Longer texts are never cut; with a numeric pattern a text is formatted only if it reads whole as
// a number after trimming, else it is returned unchanged.
const TextCase kTextCases[] = {
    {"1,2", "@@@@@@@@@@", "       1,2"},
    {"model.ans", "@@@@@@@@@@@", "  model.ans"},
    {"titratm.ans", "@@@@@@@@@@@", "titratm.ans"},
    {"a_name_longer_than_eleven", "@@@@@@@@@@@", "a_name_longer_than_eleven"},
    {"", "@@@", "   "},
    {"2.5", "0.0000000E+00", "2.5000000E+00"},
    {" -1e-3 ", "0.0000000E+00", "-1.0000000E-03"},
    {"abc", "0.0000000E+00", "abc"},
    {"", "0.0000000E+00", ""},
    {"1.5.2", "0.0000000E+00", "1.5.2"},
};

TEST(FormatPatternTest, AlignsOrFormatsTexts) {
  for (const TextCase& c : kTextCases)
    EXPECT_EQ(formatPattern(std::string_view(c.text), c.pattern), c.expected)
        << '"' << c.text << "\" with " << c.pattern;
}

// Commas are taken as thousands separators and D as an exponent mark; blanks alone, trailing text
// or a bare exponent make the result empty.
TEST(FormatPatternTest, ParsesOnlyWholeNumbers) {
  EXPECT_EQ(parseNumber("1,000.5"), 1000.5);
  EXPECT_EQ(parseNumber("-2.5D+01"), -25.0);
  EXPECT_EQ(parseNumber(".5"), 0.5);
  for (const char* bad : {"", " ", "-", "1e", "12abc", "e5", "1.2.3"}) EXPECT_FALSE(parseNumber(bad)) << bad;
}

// 1/3 needs eight significant digits to read back as the same float.
TEST(FormatPatternTest, ShortestTextReadsBackTheSameSingle) {
  EXPECT_EQ(shortestText(0.5f), "0.5");
  EXPECT_EQ(shortestText(1.0f), "1");
  EXPECT_EQ(shortestText(1.0f / 3.0f), "0.33333334");
}

}  // namespace

TEST(FormatPatternTest, TickLabelsTakeDecimalsUntilNeighboursDiffer) {
  EXPECT_EQ(distinctTickLabels({0.0, 0.5, 1.0}, "####0.0#"), (std::vector<std::string>{"0.0", "0.5", "1.0"}));
  EXPECT_EQ(distinctTickLabels({1.0, 1.004, 1.008}, "#####0.0"), (std::vector<std::string>{"1.000", "1.004", "1.008"}));
  EXPECT_EQ(distinctTickLabels({10.0, 10.2, 10.4}, "####0"), (std::vector<std::string>{"10.0", "10.2", "10.4"}));
  EXPECT_EQ(distinctTickLabels({1.0e5, 1.0001e5}, "0.000E+00"), (std::vector<std::string>{"1.0000E+05", "1.0001E+05"}));
}
