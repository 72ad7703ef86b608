/*
 * Tests readExperimentData, which reads x, y, sigma triples from a data file into a 1-based
 * CurveData with weight w = 1/sigma². In simulation mode it reads abscissas only. It reports
 * progress and faults through a console. The tests cover file layouts, the cap at kMaxPoints, and
 * failures, which each give their messages, one pause and an empty curve. They also cover
 * decimalCommaLine, which decides whether commas in a file are decimal marks.
 */
#include "kernel/model/data_file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// Gives a full path. Tests that pass a bare name rely on the current directory instead.
std::string fixture(const std::string& name) { return std::string(TALVOR_FIXTURE_DIR) + "/" + name; }

// The triples written in every data-*.dat fixture that holds the five reference points.
struct Triple {
  float x, y, sigma;
};
constexpr Triple kReference[] = {
    {1.0f, 0.5f, 0.1f}, {2.0f, 0.8f, 0.2f}, {3.0f, 0.9f, 0.25f}, {4.0f, 0.95f, 0.5f},
    {5.0f, 0.97f, 2.0f}};

void expectReferencePoints(const CurveData& curve, int count) {
  ASSERT_EQ(curve.firstPoint, 1);
  ASSERT_EQ(curve.lastPoint, count);
  for (int i = 1; i <= count; ++i) {
    const Triple& t = kReference[i - 1];
    EXPECT_FLOAT_EQ(curve.points[i].x, t.x) << "point " << i;
    EXPECT_FLOAT_EQ(curve.points[i].y, t.y) << "point " << i;
    // Example: sigma 0.25 gives weight 1/0.0625 = 16.
    EXPECT_FLOAT_EQ(curve.points[i].w, 1.0f / (t.sigma * t.sigma)) << "point " << i;
  }
}

class SameTriplesTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SameTriplesTest, LayoutDoesNotChangeThePoints) {
  RecordingConsole console;
  CurveData curve;
  // The first argument is the experiment number (2) and the second the time-domain index (3),
  // which is the one the message shows.
  ASSERT_EQ(readExperimentData(2, 3, "TIMEGS", fixture(GetParam()), false, curve, console),
            ReadResult::kOk);
  expectReferencePoints(curve, 5);
  // The message carries the time-domain index, not the experiment number.
  EXPECT_EQ(console.lines, std::vector<std::string>{" Read in ground-state globals file #  3"});
}

INSTANTIATE_TEST_SUITE_P(Layouts, SameTriplesTest,
                         ::testing::Values("data-three-per-line.dat", "data-all-on-one-line.dat",
                                           "data-triple-across-lines.dat",
                                           "data-comma-separated.dat", "data-crlf-line-ends.dat"));

// A trailing part triple is dropped. A file with fewer than three numbers still succeeds, with
// zero points.
TEST(DataFileReaderTest, KeepsOnlyCompleteTriples) {
  struct Case {
    const char* file;
    int count;
  };
  for (const Case& c : {Case{"data-trailing-incomplete-triple.dat", 3},
                        Case{"data-fewer-than-three-numbers.dat", 0}}) {
    RecordingConsole console;
    CurveData curve;
    ASSERT_EQ(readExperimentData(1, 1, "TIMEGS", fixture(c.file), false, curve, console),
              ReadResult::kOk)
        << c.file;
    expectReferencePoints(curve, c.count);
  }
}

TEST(DataFileReaderTest, StopsAfterFiftyTriplesWithoutReadingFurther) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += std::to_string(i) + " " + std::to_string(2 * i) + " 0.5\n";
  text += "not numbers after the sixtieth line\n";
  dir.write("sixty.dat", text);

  RecordingConsole console;
  CurveData curve;
  ASSERT_EQ(readExperimentData(1, 1, "TIMEGS", "sixty.dat", false, curve, console),
            ReadResult::kOk);
  ASSERT_EQ(curve.lastPoint, kMaxPoints);
  // The notice reports all 60 points, although only the first kMaxPoints are kept.
  EXPECT_EQ(console.lines, (std::vector<std::string>{" Data file sixty.dat holds  60 points; only the first  50 are read.",
                                                     " Read in ground-state globals file #  1"}));
  for (int i = 1; i <= kMaxPoints; ++i) {
    EXPECT_EQ(curve.points[i].x, static_cast<float>(i));
    EXPECT_EQ(curve.points[i].y, static_cast<float>(2 * i));
    EXPECT_EQ(curve.points[i].w, 4.0f);
  }
}

struct FailureCase {
  const char* name;
  const char* file;
  bool simulation;
  std::vector<std::string> errors;
};

class DataFileFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DataFileFailureTest, RejectsTheFileAfterItsMessages) {
  const FailureCase& c = GetParam();
  const std::filesystem::path dir = TALVOR_FIXTURE_DIR;
  const std::filesystem::path previous = std::filesystem::current_path();
  // The failure fixtures are named bare, so the working directory is switched to the fixture
  // folder. It is restored right after the call, before any check runs.
  std::filesystem::current_path(dir);
  RecordingConsole console;
  CurveData curve;
  const ReadResult result = readExperimentData(4, 4, "TIMEGS", c.file, c.simulation, curve, console);
  std::filesystem::current_path(previous);

  EXPECT_EQ(result, ReadResult::kFailed);
  EXPECT_EQ(console.pauses, 1);
  EXPECT_EQ(curve.lastPoint, 0);
  EXPECT_EQ(console.errors, c.errors);
}

// The missing-file messages are the same whether or not the run is a simulation.
INSTANTIATE_TEST_SUITE_P(
    Defects, DataFileFailureTest,
    ::testing::Values(
        FailureCase{"Missing", "no-such-data-file.dat", false,
                    {" Error on data file #  4 open. ", " Make sure file exists. ",
                     " Error type =  2"}},
        FailureCase{"MissingAbscissaFile", "no-such-data-file.dat", true,
                    {" Error on data file #  4 open. ", " Make sure file exists. ",
                     " Error type =  2"}},
        FailureCase{"Letters", "data-letters.dat", false,
                    {" Fatal input error in data file data-letters.dat of experiment #  4, "
                     "line #  2: not a number: 0.8x"}},
        FailureCase{"DecimalCommas", "data-decimal-commas.dat", false,
                    {" Fatal input error in data file data-decimal-commas.dat of experiment #  4, line #  1: "
                     "decimal commas? No number has a decimal point and every line reads as three numbers when "
                     "commas are taken as decimal marks; write numbers with decimal points"}},
        FailureCase{"ZeroStandardDeviation", "data-zero-standard-deviation.dat", false,
                    {" Fatal input error in data file data-zero-standard-deviation.dat: standard "
                     "deviation 0 (infinite weight) at point #  2 of experiment #  4"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Commas stay separators; only a file that reads as whole points with commas as decimal marks,
// and has no decimal point at all, is taken for one written with decimal commas.
TEST(DataFileReaderTest, TellsDecimalCommasFromSeparators) {
  struct Case {
    std::vector<std::string> lines;
    int line;
  };
  // decimalCommaLine returns the 1-based line number, blank lines counted, of the first line with
  // a comma. It returns 0 if any number has a decimal point, or if any line fails to read as
  // exactly three numbers with commas as decimal marks. In the fifth case that number is 4; "2,5
  // 0,8" (two numbers) and a fourth value both give 0.
  const Case cases[] = {
      {{"1.0,0.5,0.01", "2.0,0.8,0.02"}, 0},
      {{"1,2,3", "4,5,6"}, 0},
      {{"1 2 3", "4 5 6"}, 0},
      {{"1,25 0,731 0,01"}, 1},
      {{"", "1 2 3", "", "2 0,8 0,02", "3 0,9 0,02"}, 4},
      {{"1,25 0,731 0,01", "2.5 0.8 0.01"}, 0},
      {{"1,25 0,731 0,01", "2,5 0,8"}, 0},
      {{"1,25 0,731 0,01 9"}, 0},
      {{"1,2,3 4 5"}, 0},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& l : c.lines) shown += l + " | ";
    EXPECT_EQ(decimalCommaLine(c.lines), c.line) << shown;
  }
}

// In simulation only the first number of each line is taken as x, weights stay 0, and the console
// prompts for simulation parameters for the curve.
TEST(DataFileReaderTest, SimulationTakesTheFirstNumberOfEachLine) {
  RecordingConsole console;
  CurveData curve;
  ASSERT_EQ(readExperimentData(2, 2, "TIMEGS", fixture("data-abscissas-with-trailing-text.dat"),
                               true, curve, console),
            ReadResult::kOk);
  ASSERT_EQ(curve.lastPoint, 3);
  EXPECT_EQ(curve.points[1].x, 0.5f);
  EXPECT_EQ(curve.points[2].x, 1.5f);
  EXPECT_EQ(curve.points[3].x, 2.5f);
  EXPECT_EQ(curve.points[2].w, 0.0f);
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{" ", " Enter simulation parameters for curve #  2", " "}));
}

TEST(DataFileReaderTest, SimulationReadsAtMostFiftyAbscissas) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 60; ++i) text += std::to_string(i) + "\n";
  dir.write("abscissas.dat", text);
  RecordingConsole console;
  CurveData curve;
  ASSERT_EQ(readExperimentData(1, 1, "TIMEGS", "abscissas.dat", true, curve, console),
            ReadResult::kOk);
  // Abscissas are capped at kMaxPoints just like triples.
  ASSERT_EQ(curve.lastPoint, kMaxPoints);
  EXPECT_EQ(curve.points[kMaxPoints].x, static_cast<float>(kMaxPoints));
}

// A non-TIMEGS simulation opens no file, since a missing name still succeeds, and it resets
// lastPoint from 7 to 0 without output.
TEST(DataFileReaderTest, SimulationOfOtherDataTypesReadsNoFile) {
  RecordingConsole console;
  CurveData curve;
  curve.lastPoint = 7;
  ASSERT_EQ(readExperimentData(1, 1, "TIMEHF", "no-such-data-file.dat", true, curve, console),
            ReadResult::kOk);
  EXPECT_EQ(curve.lastPoint, 0);
  EXPECT_TRUE(console.lines.empty());
}

}  // namespace
}  // namespace talvor
