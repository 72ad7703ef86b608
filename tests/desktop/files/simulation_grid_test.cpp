/*
 * Tests how a simulation's abscissa column is built. abscissaLines turns a SimulationRow of start,
 * end and step text into formatted lines plus a status. setUpSimulationGrid fills one row per
 * experiment with defaults chosen by experiment type. formatSimulationCell formats a grid cell by
 * its column, and createAbscissaFile writes the lines to disk only when replacing is allowed or
 * the prompt answers yes. A parameterized suite checks the bounds and spacing of each series, and
 * the other tests pin the exact text.
 */
#include "project/simulation_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/format_pattern.h"
#include "support/temp_dir.h"

using namespace talvorgui;

namespace {

// One row of the parameterized suite: the experiment type and row given to abscissaLines, and the
// status, line count, first and last values expected back.
struct AbscissaCase {
  const char* name;
  int type;
  SimulationRow row;
  AbscissaStatus status;
  size_t count;
  double first;
  double last;
};

class AbscissaSeries : public ::testing::TestWithParam<AbscissaCase> {};

// Linear series step by delta; titrations by a factor 10^(1/10), ten points a decade.
TEST_P(AbscissaSeries, RunsFromStartAndNeverPassesTheEnd) {
  const AbscissaCase& c = GetParam();
  std::vector<std::string> lines;
  ASSERT_EQ(abscissaLines(c.type, c.row, lines), c.status);
  ASSERT_EQ(lines.size(), c.count);
  // An unreadable row yields no lines, so there is nothing to parse or step through.
  if (c.count == 0) return;
  EXPECT_NEAR(*parseNumber(lines.front()), c.first, 1e-6);
  // The tolerance grows with the end value, about 0.09 for the pressure row ending at 901, because
  // the lines are printed with few digits.
  EXPECT_NEAR(*parseNumber(lines.back()), c.last, 1e-4 * std::max(1.0, c.last));
  // Every type numbered at or below kTitrationThird counts as a titration; all others are checked
  // as linear steps.
  const bool titration = c.type <= kTitrationThird;
  for (size_t j = 1; j < lines.size(); ++j) {
    const double previous = *parseNumber(lines[j - 1]);
    const double x = *parseNumber(lines[j]);
    if (titration) {
      EXPECT_NEAR(x / previous, std::pow(10.0, 0.1), 1e-5) << lines[j];
    } else {
      EXPECT_NEAR(x - previous, *parseNumber(c.row.delta), 1e-4) << lines[j];
    }
  }
}

// Pressure runs 1, 101, …, 901, which is 10 lines, because 1001 passes 1000. Folding from 0 to 10
// by 0.2 keeps both ends, which is 51 lines. A titration whose start is above its end keeps only
// the start. A start of zero cannot be multiplied, so it gives kZeroStart with one line.
INSTANTIATE_TEST_SUITE_P(
    SimulationGrid, AbscissaSeries,
    ::testing::Values(
        AbscissaCase{"FoldingFiftyOneSteps", kFolding, {"f", "0", "10", "0.2"}, AbscissaStatus::kOk, 51, 0.0, 10.0},
        AbscissaCase{"PressureByHundreds", kPressure, {"p", "1", "1000", "100"}, AbscissaStatus::kOk, 10, 1.0, 901.0},
        AbscissaCase{
            "TitrationOneDecade", kTitrationFirst, {"t", "1", "10", "N/A"}, AbscissaStatus::kOk, 11, 1.0, 10.0},
        AbscissaCase{
            "TitrationStartAboveEnd", kTitrationSecond, {"t", "5", "1", "N/A"}, AbscissaStatus::kOk, 1, 5.0, 5.0},
        AbscissaCase{
            "TitrationFromZero", kTitrationThird, {"t", "0", "10", "N/A"}, AbscissaStatus::kZeroStart, 1, 0.0, 0.0},
        AbscissaCase{"UnreadableEnd", kTemperature, {"t", "280", "x", "2"}, AbscissaStatus::kUnreadable, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulationGrid, LinesKeepTheirPatterns) {
  std::vector<std::string> lines;
  // From 1 to 2 by a factor of about 1.2589 gives 1, 1.2589, 1.5849 and 1.9953; the next value,
  // 2.5119, passes 2.
  abscissaLines(kTitrationFirst, {"t", "1", "2", "N/A"}, lines);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "1.0");
  EXPECT_EQ(lines[1], "1.258925");
  // Counts the digits after the decimal point, which must be seven or fewer.
  for (const std::string& line : lines) EXPECT_LE(line.size() - line.find('.') - 1, 7u) << line;
  abscissaLines(kTemperature, {"t", "280", "284", "2"}, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"280.0", "282.0", "284.0"}));
}

TEST(SimulationGrid, DefaultsFollowTheExperimentType) {
  ProjectModel project = defaultProjectModel();
  setNumberOfExperiments(project, 4);
  const int types[] = {kTitrationFirst, kFolding, kPressure, kTemperature};
  // setExperimentType numbers experiments from 1, while project.experiments and grid.rows index
  // from 0.
  for (int k = 1; k <= 4; ++k) setExperimentType(project, k, types[k - 1]);
  // The row's name comes from this file's base name, with no folder and no extension: "unfold".
  project.experiments[1].file.text = "/data/unfold.dat";
  project.loaded = true;
  SimulationGrid grid;
  setUpSimulationGrid(grid, project);
  ASSERT_EQ(grid.rows.size(), 4u);
  EXPECT_EQ(grid.rows[0].delta, "N/A");
  EXPECT_TRUE(grid.rows[0].deltaGrey);
  EXPECT_EQ(grid.rows[1].name, "unfold");
  EXPECT_EQ(grid.rows[1].start, "0");
  EXPECT_EQ(grid.rows[1].end, "10");
  EXPECT_EQ(grid.rows[1].delta, "0.2");
  EXPECT_EQ(grid.rows[2].delta, "100");
  EXPECT_EQ(grid.rows[3].delta, "2");
}

TEST(SimulationGrid, CellsAreFormattedByColumn) {
  // Column 1 is right-aligned to 13 characters, 9 spaces before "run1". Column 2 is kept as typed,
  // column 3 gains ".0", and column 4 is rounded to three decimals.
  EXPECT_EQ(formatSimulationCell(1, "run1"), "         run1");
  EXPECT_EQ(formatSimulationCell(2, "0.5"), "0.5");
  EXPECT_EQ(formatSimulationCell(3, "12"), "12.0");
  EXPECT_EQ(formatSimulationCell(4, "0.12345"), "0.123");
}

TEST(SimulationGrid, ExistingFileIsKeptWhenTheAnswerIsNo) {
  talvor::testing::TempDir dir;
  dir.write("run1.dat", "keep\r\n");
  int asked = 0;
  // The message callback is ignored; the question callback counts each ask and answers no.
  const SavePrompts no{[](const std::string&) {}, [&](const std::string&) { return ++asked, false; }};
  const SimulationRow row{"run1", "0", "1", "0.5"};
  // false means an existing file must be asked about. Answering no leaves its bytes alone.
  EXPECT_EQ(createAbscissaFile(dir.path() / "run1.dat", kFolding, row, false, no), CreateOutcome::kDeclined);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dir.read("run1.dat"), "keep\r\n");
  // true replaces the file without asking, so the count stays 1. The lines end in CRLF.
  EXPECT_EQ(createAbscissaFile(dir.path() / "run1.dat", kFolding, row, true, no), CreateOutcome::kWritten);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dir.read("run1.dat"), "0.0\r\n0.5\r\n1.0\r\n");
}

}  // namespace
