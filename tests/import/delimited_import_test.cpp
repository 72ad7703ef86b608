// Delimited text to triples: each case is a small text as an instrument or a spreadsheet writes
// it, the user's choices, and the triples worked out here by hand from the text's numbers (means,
// standard deviations of the mean, unit factors, percentages), never taken from the reader.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "import/import.h"

namespace {

namespace im = talvor::import;

// One triple as worked out by hand from a case's text.
struct Expected {
  double x, y, sigma;
};

// One fixture: the input text, the choices, the layout the reader must detect, and either the
// expected triples or a refusal whose message must contain `error`.
struct Case {
  const char* name;
  std::string text;
  im::ImportChoices choices;
  im::Delimiter delimiter;
  int headerLines;
  std::optional<im::DecimalMark> detected;  // empty: the content cannot tell
  std::vector<Expected> points;             // empty: refused
  std::string error;                        // the refusal's message holds this
};

// Builds choices from a sigma text such as "col:3", "2%", "const:0.1" or "replicates"; a text that
// parseSigmaChoice refuses fails the calling test but still returns the choices. An empty `y`
// leaves the y columns at their default.
im::ImportChoices sigma(const char* text, std::vector<int> y = {}) {
  im::ImportChoices choices;
  std::string error;
  EXPECT_TRUE(im::parseSigmaChoice(text, choices.sigma, error)) << error;
  choices.yColumns = std::move(y);
  return choices;
}

// Takes the choices by value, applies `change` to the copy and returns it, so a case can set extra
// fields such as units or a row range in one expression.
template <typename Change>
im::ImportChoices with(im::ImportChoices choices, Change change) {
  change(choices);
  return choices;
}

std::string rows(int count) {
  std::string text = "x,y\n";
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "," + std::to_string(2 * i) + "\n";
  return text;
}

// The standard deviation of the mean of three replicates is s / sqrt(3).
const double kRoot3 = std::sqrt(3.0);

std::vector<Case> cases() {
  using D = im::Delimiter;
  using M = im::DecimalMark;
  return {
      {"HeaderSkippedUnitConverted",
       "# Fluorimeter, ex 280 nm\r\nConc (nM),F,SD\r\n100,1.5,0.01\r\n250,1.25,0.02\r\n",
       with(sigma("col:3"), [](auto& c) { c.fromUnit = "nM", c.toUnit = "uM"; }),
       D::kComma,
       2,
       M::kPoint,
       {{0.1, 1.5, 0.01}, {0.25, 1.25, 0.02}},
       ""},
      {"SemicolonDecimalCommaPercent",
       "Konz;Signal\n0,5;1,25\n1,5;-2,75\n",
       sigma("2%"),
       D::kSemicolon,
       1,
       M::kComma,
       {{0.5, 1.25, 0.02 * 1.25}, {1.5, -2.75, 0.02 * 2.75}},
       ""},
      {"BlanksDecimalComma",
       "0,5  1,25  0,01\n1,5  2,75  0,02\n",
       sigma("col:3"),
       D::kBlanks,
       0,
       M::kComma,
       {{0.5, 1.25, 0.01}, {1.5, 2.75, 0.02}},
       ""},
      // Identical replicates give s = 0: raised to the smallest non-zero sigma of the file.
      {"ReplicatesMeanAndSdOfMean",
       "x\tr1\tr2\tr3\n1\t2.0\t2.2\t2.4\n2\t3\t3\t3\n3\t4.0\t4.5\t5.0\n",
       sigma("replicates", {2, 3, 4}),
       D::kTab,
       1,
       M::kPoint,
       {{1, 2.2, 0.2 / kRoot3}, {2, 3.0, 0.2 / kRoot3}, {3, 4.5, 0.5 / kRoot3}},
       ""},
      {"PercentOfZeroRaised",
       "x,y\n1,0\n2,4.0\n",
       sigma("5%"),
       D::kComma,
       1,
       M::kPoint,
       {{1, 0, 0.2}, {2, 4.0, 0.2}},
       ""},
      {"TemperatureCelsiusToKelvin",
       "T/C,y\n25,1\n37.5,2\n",
       with(sigma("const:0.1"), [](auto& c) { c.fromUnit = "C", c.toUnit = "K"; }),
       D::kComma,
       1,
       M::kPoint,
       {{298.15, 1, 0.1}, {310.65, 2, 0.1}},
       ""},
      {"PressureMpaToBar",
       "p MPa;y\n0,1;1\n25;2\n",
       with(sigma("const:0.1"), [](auto& c) { c.fromUnit = "MPa", c.toUnit = "bar"; }),
       D::kSemicolon,
       1,
       M::kComma,
       {{1, 1, 0.1}, {250, 2, 0.1}},
       ""},
      {"FooterRowLeftOut",
       "x,y\n1,2\n2,3\nEnd of data\n",
       sigma("const:0.5"),
       D::kComma,
       1,
       M::kPoint,
       {{1, 2, 0.5}, {2, 3, 0.5}},
       ""},
      {"RowRangeKept",
       rows(6),
       with(sigma("const:1"), [](auto& c) { c.firstLine = 3, c.lastLine = 4; }),
       D::kComma,
       1,
       M::kPoint,
       {{2, 4, 1}, {3, 6, 1}},
       ""},
      {"ThousandsOrDecimalChosen",
       "x;y\n1,250;2,500\n2,750;3,125\n",
       with(sigma("const:0.5"), [](auto& c) { c.decimal = im::DecimalMark::kComma; }),
       D::kSemicolon,
       1,
       std::nullopt,
       {{1.25, 2.5, 0.5}, {2.75, 3.125, 0.5}},
       ""},
      {"ThousandsOrDecimalRefused",
       "x;y\n1,250;2,500\n",
       sigma("const:0.5"),
       D::kSemicolon,
       1,
       std::nullopt,
       {},
       "may separate thousands"},
      {"MoreThanFiftyRefused", rows(51), sigma("const:1"), D::kComma, 1, M::kPoint, {}, "51 points"},
      {"NonNumericCellNamed",
       "x,y,sd\n1,2,0.1\n2,n/a,0.1\n",
       sigma("col:3"),
       D::kComma,
       1,
       M::kPoint,
       {},
       "line 3, column 2: \"n/a\" is not a number"},
      {"EmptyCellNamed",
       "x;y;sd\n1;2;0,1\n2;;0,1\n",
       sigma("col:3"),
       D::kSemicolon,
       1,
       M::kComma,
       {},
       "line 3, column 2: the cell is empty"},
      {"OneReplicateRefused", "x,y\n1,2\n", sigma("replicates"), D::kComma, 1, M::kPoint, {}, "one replicate"},
      {"NoSigmaRefused",
       "x,y\n1,2\n",
       im::ImportChoices{},
       D::kComma,
       1,
       M::kPoint,
       {},
       "no standard deviation chosen"},
      {"BeyondSinglePrecisionRefused",
       "x,y\n1,2\n2,5e38\n",
       sigma("const:1"),
       D::kComma,
       1,
       M::kPoint,
       {},
       "line 3: a value is beyond"},
      {"AllSigmasZeroRefused",
       "x a b\n1 2 2\n2 3 3\n",
       sigma("replicates", {2, 3}),
       D::kBlanks,
       1,
       M::kPoint,
       {},
       "every standard deviation is 0"},
  };
}

// Parameterised over the fixtures returned by cases().
class DelimitedImport : public ::testing::TestWithParam<Case> {};

// Checks the detected layout first and then either the refusal or every triple.
TEST_P(DelimitedImport, GivesTheTriplesWorkedOutByHand) {
  const Case& c = GetParam();
  const im::ImportResult result = im::importTriples(c.text, c.choices);
  EXPECT_EQ(result.layout.delimiter, c.delimiter) << im::describeLayout(result.layout);
  EXPECT_EQ(result.layout.headerLines, c.headerLines);
  // The layout must be marked ambiguous exactly when the fixture gives no detected mark; only then
  // is the mark itself left unchecked.
  EXPECT_EQ(result.layout.decimalAmbiguous, !c.detected.has_value()) << result.layout.ambiguity;
  if (c.detected) {
    EXPECT_EQ(result.layout.decimal, *c.detected);
  }
  // The refusal branch: not ok, the message contains the fixture's text, no points are returned,
  // and the test ends here.
  if (c.points.empty()) {
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    EXPECT_TRUE(result.points.empty());
    return;
  }
  // ASSERT stops the test here, so the loop below never indexes past the end of points when the
  // counts differ.
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.points.size(), c.points.size());
  for (size_t i = 0; i < c.points.size(); ++i) {
    // The tolerance for x grows with its size, because converted abscissae such as 310.65 or 250
    // carry rounding from the unit factor; y and sigma use an absolute 1e-12.
    EXPECT_NEAR(result.points[i].x, c.points[i].x, 1e-12 * (1 + std::fabs(c.points[i].x))) << "point " << i + 1;
    EXPECT_NEAR(result.points[i].y, c.points[i].y, 1e-12) << "point " << i + 1;
    EXPECT_NEAR(result.points[i].sigma, c.points[i].sigma, 1e-12) << "point " << i + 1;
  }
}

// Each instance is reported under its fixture's name, so the names must be unique and contain only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, DelimitedImport, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The shipped examples: their layout is detected, and their first and last rows, read here from
// the files' own lines, come out as triples (a last y of 0: only its x is checked).
TEST(DelimitedImport, ShippedExamples) {
  // One shipped example: its file, the choices, the layout and mark expected, the point count, and
  // its first and last triple.
  struct Example {
    const char* file;
    im::ImportChoices choices;
    im::Delimiter delimiter;
    int headerLines;
    im::DecimalMark mark;
    size_t points;
    Expected first, last;
  };
  // Mean and sum of squared deviations of the first row of replicates.tsv; sqrt(s1 / 2) is the
  // sample standard deviation with n - 1 = 2, and dividing it by sqrt(3) gives the sigma of the
  // mean.
  const double mean1 = (1.0163 + 1.0237 + 1.0150) / 3;
  double s1 = 0;
  for (double y : {1.0163, 1.0237, 1.0150}) s1 += (y - mean1) * (y - mean1);
  // The last row's sigma is not compared, only its x and, when non-zero, its y.
  const std::vector<Example> examples{
      {"fluorimeter.csv",
       with(sigma("col:3"), [](auto& c) { c.fromUnit = "nM", c.toUnit = "uM"; }),
       im::Delimiter::kComma,
       2,
       im::DecimalMark::kPoint,
       16,
       {0.25, 1.02250, 0.005},
       {100, 1.56538, 0.005}},
      {"denaturation-de.csv",
       sigma("1%"),
       im::Delimiter::kSemicolon,
       1,
       im::DecimalMark::kComma,
       26,
       {0, 9.9393, 0.099393},
       {8, 0, 0}},
      {"replicates.tsv",
       sigma("replicates", {2, 3, 4}),
       im::Delimiter::kTab,
       1,
       im::DecimalMark::kPoint,
       16,
       {0.25, mean1, std::sqrt(s1 / 2) / kRoot3},
       {100, 0, 0}},
  };
  for (const Example& example : examples) {
    // Opened in binary mode so that carriage returns in the file reach the importer unchanged.
    std::ifstream in(std::string(TALVOR_SOURCE_DIR) + "/examples/import/" + example.file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const im::ImportResult result = im::importTriples(text, example.choices);
    ASSERT_TRUE(result.ok) << example.file << ": " << result.error;
    EXPECT_EQ(result.layout.delimiter, example.delimiter) << example.file;
    EXPECT_EQ(result.layout.headerLines, example.headerLines) << example.file;
    EXPECT_EQ(result.decimal, example.mark) << example.file;
    ASSERT_EQ(result.points.size(), example.points) << example.file;
    const Expected& first = example.first;
    EXPECT_NEAR(result.points.front().x, first.x, 1e-12) << example.file;
    EXPECT_NEAR(result.points.front().y, first.y, 1e-12) << example.file;
    EXPECT_NEAR(result.points.front().sigma, first.sigma, 1e-12) << example.file;
    // The last x is compared with an absolute 1e-9.
    EXPECT_NEAR(result.points.back().x, example.last.x, 1e-9) << example.file;
    if (example.last.y != 0) {
      EXPECT_NEAR(result.points.back().y, example.last.y, 1e-12) << example.file;
    }
  }
}

TEST(DelimitedImport, NamesLineAndColumnOfTheUnreadableCell) {
  const im::ImportResult result = im::importTriples("x,y,sd\n1,2,0.1\n\n2,3,abc\n", sigma("col:3"));
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.errorLine, 4);  // blank lines count, as an editor numbers them
  EXPECT_EQ(result.errorColumn, 3);
}

// 99 rows kept down to 50 at a step of 98 / 49 = 2, so the first (x = 1) and the last (x = 99)
// both stay.
TEST(DelimitedImport, ThinsToFiftyEvenlyKeepingFirstAndLast) {
  im::ImportChoices choices = sigma("const:1");
  choices.thin = true;
  const im::ImportResult result = im::importTriples(rows(99), choices);
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.points.size(), 50u);
  // 99 rows, 50 kept: every second row, x = 1, 3, ..., 99.
  for (size_t i = 0; i < result.points.size(); ++i) EXPECT_EQ(result.points[i].x, 1.0 + 2.0 * i);
  EXPECT_EQ(result.rowsBeforeThinning, 99);
}

TEST(DelimitedImport, RaisedSigmaIsReported) {
  // Row 1 has equal replicates, so s = 0 and its sigma is raised to row 2's; zeroSigmas counts
  // that one raised row, and the report must contain a line mentioning it.
  const im::ImportResult result = im::importTriples("x\ta\tb\n1\t2\t2\n2\t3\t3.2\n", sigma("replicates", {2, 3}));
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.zeroSigmas, 1);
  EXPECT_NEAR(result.sigmaFloor, 0.1, 1e-12);  // s = 0.1414, s / sqrt(2) = 0.1
  bool reported = false;
  for (const std::string& line : result.report) reported = reported || line.find("raised") != std::string::npos;
  EXPECT_TRUE(reported);
}

// With commas as the delimiter ("1,2,3", "0.5,1.25,0.01") none count as decimal commas. line is
// 1-based and counts blank lines, as in the fourth probe's 3, and is 0 when none are found.
TEST(DecimalCommas, AnswersWhetherAndWhere) {
  struct Probe {
    const char* text;
    bool commas;
    int line;
  };
  for (const Probe& probe : {Probe{"0.5 1.25 0.01\n", false, 0}, Probe{"1,2,3\n4,5,6\n", false, 0},
                             Probe{"0.5,1.25,0.01\n", false, 0}, Probe{"1 2 0.1\n\n0,5 1,25 0,01\n", true, 3},
                             Probe{"x;y\r\n0,5;1,25\r\n", true, 2}, Probe{"0,5\t1,25\t0,01\n", true, 1}}) {
    const im::DecimalCommaFinding finding = im::findDecimalCommas(probe.text);
    EXPECT_EQ(finding.decimalCommas, probe.commas) << probe.text;
    EXPECT_EQ(finding.line, probe.line) << probe.text;
  }
}

// With the comma mark, parseNumber must refuse a point, a trailing comma, inf, nan, a bare
// exponent, an empty string, a lone sign, an inner blank and hex; formatNumber must keep at least
// 7 digits and read back within 5e-8 relative (exactly, for 0).
TEST(Numbers, ReadLikeNoLocaleAndWriteSevenDigitsAtLeast) {
  double value = 0.0;
  EXPECT_TRUE(im::parseNumber("-1,5e-3", im::DecimalMark::kComma, value));
  EXPECT_EQ(value, -1.5e-3);
  for (const char* bad : {"1.5", "1,5,", "inf", "nan", "1e", "", "+", "1 5", "0x10"})
    EXPECT_FALSE(im::parseNumber(bad, im::DecimalMark::kComma, value)) << bad;
  for (double x : {0.1, 1.0 / 3.0, 1234.5678, 2.5e-9, -7e12, 0.0}) {
    const std::string text = im::formatNumber(x);
    int digits = 0;
    // Digits are counted only before any 'e', leading zeros included; "0.10000000" counts 9.
    for (char c : text.substr(0, text.find('e'))) digits += c >= '0' && c <= '9';
    EXPECT_GE(digits, 7) << text;
    EXPECT_NEAR(std::stod(text), x, 5e-8 * std::fabs(x)) << text;
  }
}

TEST(PlateLayout, AveragesWellsOfOneSeriesAndX) {
  // An 8 by 12 plate, semicolon-delimited, whose wells hold "row,column" such as "2,3" in B3, read
  // with a decimal comma.
  std::string plate = "Plate export\n\n;1;2;3;4;5;6;7;8;9;10;11;12\n";
  for (char row : std::string("ABCDEFGH")) {
    plate += row;
    for (int column = 1; column <= 12; ++column)
      plate += ";" + std::to_string(row - 'A' + 1) + "," + std::to_string(column);
    plate += "\n";
  }
  // Well B3 holds 2,3 (2.3), and so on: row number, decimal comma, column number.
  const std::string map = "series;well;x\nS1;A1;0,5\nS1;B1;0,5\nS1;a2;1\nS1;B2;1\nS 2;C12;10\nS 2;D12;10\n";
  im::ImportChoices choices;
  choices.sigma.source = im::SigmaSource::kReplicates;
  const im::PlateResult result = im::importPlate(plate, map, choices);
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.series.size(), 2u);
  EXPECT_EQ(result.series[0].name, "S1");
  EXPECT_EQ(im::fileNamePart(result.series[1].name), "S_2");
  const std::vector<Expected> s1{{0.5, 1.6, 0.5}, {1, 1.7, 0.5}};  // (1.1, 2.1) and (1.2, 2.2): s = 0.7071, /sqrt 2
  const std::vector<Expected> s2{{10, 3.62, 0.5}};                 // (3.12, 4.12)
  // Pairs of pointers, so the series and the expected vectors are compared in place.
  for (const auto& [series, expected] : {std::pair{&result.series[0], &s1}, std::pair{&result.series[1], &s2}}) {
    ASSERT_EQ(series->points.size(), expected->size()) << series->name;
    for (size_t i = 0; i < expected->size(); ++i) {
      EXPECT_NEAR(series->points[i].x, (*expected)[i].x, 1e-12);
      EXPECT_NEAR(series->points[i].y, (*expected)[i].y, 1e-12);
      EXPECT_NEAR(series->points[i].sigma, (*expected)[i].sigma, 1e-12);
    }
  }
}

TEST(PlateLayout, NamesTheUnreadableWell) {
  std::string plate = ",1,2,3,4,5,6,7,8,9,10,11,12\nA,1,2,3,4,5,6,7,8,9,10,11,12\nB,1,2,x,4,5,6,7,8,9,10,11,12\n";
  const im::PlateResult result = im::importPlate(plate, "series,well,x\ns,A3,1\ns,B3,1\n", {});
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("plate line 3, column 4: \"x\" (well B3)"), std::string::npos) << result.error;
}

}  // namespace
