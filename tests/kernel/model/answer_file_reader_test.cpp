/*
 * Runs readAnswerFile on fixture files copied into a temporary directory and checks three things:
 * the ReadResult it returns, the KernelState it fills, and the lines recorded on a
 * RecordingConsole. Each test first builds a FixtureFolder and then calls readFile, which gives a
 * fresh KernelState its file name and settings before the read. slotsOf flattens an experiment's
 * slots so they can be compared in one expression. A parameterized table pairs each defective file
 * with its result, its exact error lines and its pause count. The other tests cover linked values,
 * fix marks, keyword sections, simulation mode and echo output, and they index experiments, slots,
 * parameters and curves from 1.
 */
#include "kernel/model/answer_file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// A temporary current directory holding a copy of every fixture, so that answer files find
// their data files by relative name and nothing is created in the source tree.
struct FixtureFolder {
  // Members are built before the constructor body runs, so the directory exists by the time files
  // are copied into it.
  TempDir dir;
  FixtureFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(TALVOR_FIXTURE_DIR)) {
      const std::string name = entry.path().filename().string();
      // rfind with position 0 only matches at the start, so this is a prefix test: only names
      // beginning with "ans-" or "data-" are copied, and every other fixture entry is left behind.
      if (name.rfind("ans-", 0) == 0 || name.rfind("data-", 0) == 0) {
        std::filesystem::copy_file(entry.path(), dir.path() / name);
      }
    }
  }
};

// Holds the console, state and result of one read, so a test can inspect all three after readFile
// returns; result is always overwritten by readFile.
struct AnswerRun {
  RecordingConsole console;
  std::unique_ptr<KernelState> state = std::make_unique<KernelState>();
  ReadResult result = ReadResult::kOk;
};

// readAnswerFile takes only the state and the console, so the file name and settings must be
// stored in the state before the call. The default {} value-initializes the settings, and tests
// use designated initializers to switch on a single flag.
std::unique_ptr<AnswerRun> readFile(const std::string& name, KernelSettings settings = {}) {
  auto run = std::make_unique<AnswerRun>();
  run->state->answerFileName = name;
  run->state->settings = settings;
  run->result = readAnswerFile(*run->state, run->console);
  return run;
}

using Slots = std::vector<std::pair<int, int>>;  // (logic, descriptor) per slot

// Reads slots 1 through slotCount() of experiment e, so slot 0 is never looked at. For
// ans-linked-values, experiment 1 yields {{1,1},{2,2}}.
Slots slotsOf(const KernelState& state, int e) {
  Slots slots;
  for (int j = 1; j <= state.experiment[e].slotCount(); ++j) {
    slots.emplace_back(state.experiment[e].slots[j].logic, state.experiment[e].slots[j].descriptor);
  }
  return slots;
}

// errors is compared with console.errors element by element, so the leading blanks, doubled spaces
// and typos in the expected text must match exactly. pauses is the number of pauses the reader
// recorded.
struct FailureCase {
  const char* name;
  const char* file;
  ReadResult result;
  std::vector<std::string> errors;
  int pauses;
};

class AnswerFileFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AnswerFileFailureTest, PrintsItsMessagesAndEndsAsSpecified) {
  const FailureCase& c = GetParam();
  FixtureFolder folder;
  // This directory gives the FirstLineUnreadable case an answer-file name that opens but cannot be
  // read as a file. It is made after FixtureFolder so that the relative path lands in the
  // temporary directory, and it is made for every case, not just that one.
  std::filesystem::create_directory("a-folder.ans");
  const auto run = readFile(c.file);
  EXPECT_EQ(run->result, c.result);
  EXPECT_EQ(run->console.errors, c.errors);
  EXPECT_EQ(run->console.pauses, c.pauses);
}

// Five cases end with kStopped and the rest with kFailed. MissingLogicNumber is the only case that
// expects no pause.
INSTANTIATE_TEST_SUITE_P(
    Defects, AnswerFileFailureTest,
    ::testing::Values(
        FailureCase{
            "CannotOpen", "no-such-folder/t.ans", ReadResult::kStopped, {" Error on open of answer file name."}, 1},
        FailureCase{"FirstLineUnreadable",
                    "a-folder.ans",
                    ReadResult::kFailed,
                    {" Error on reading file namr into internal file."},
                    1},
        FailureCase{"TooManyExperiments",
                    "ans-too-many-experiments.ans",
                    ReadResult::kStopped,
                    {" Number of experiments  22 exceeds current maximum allowed in program of  21",
                     " Fatal error in subroutine: READFT."},
                    1},
        FailureCase{"EndsBeforeSecondExperiment",
                    "ans-ends-before-second-experiment.ans",
                    ReadResult::kFailed,
                    {" EOF reached before completion of the number of exp."},
                    1},
        FailureCase{"MissingDataFile",
                    "ans-missing-data-file.ans",
                    ReadResult::kFailed,
                    {" Error on data file #  1 open. ", " Make sure file exists. ", " Error type =  2"},
                    1},
        FailureCase{"LogicNumberAbove61",
                    "ans-logic-number-above-61.ans",
                    ReadResult::kStopped,
                    {" Number of fitting parameters 62", " Exceeds current allowable of  61",
                     " Fatal error in subroutine: READFT."},
                    1},
        FailureCase{"DescriptorNumberAbove180",
                    "ans-descriptor-number-above-180.ans",
                    ReadResult::kStopped,
                    {" Number of field descriptor parameters 181", " Exceeds current allowable of  180",
                     " Fatal error in subroutine: READFT."},
                    1},
        FailureCase{"MissingLogicNumber",
                    "ans-missing-logic-number.ans",
                    ReadResult::kStopped,
                    {" Fatal error on reading answer file #  1", " No initial logic number supplied.",
                     " Terminating in subroutine READFT."},
                    0},
        FailureCase{"EndsInsideParameterBlock",
                    "ans-ends-inside-parameter-block.ans",
                    ReadResult::kFailed,
                    {" Fatal input error in answer file ans-ends-inside-parameter-block.ans, "
                     "experiment #  1, line #  6: end of file inside the parameter block"},
                    1},
        FailureCase{"EndsInsideGrstate",
                    "ans-ends-inside-grstate.ans",
                    ReadResult::kFailed,
                    {" Fatal input error in answer file ans-ends-inside-grstate.ans, experiment #  1, "
                     "line #  9: end of file inside the grstate section"},
                    1},
        FailureCase{"EndsInsideTemperatureSection",
                    "ans-ends-inside-temperature-section.ans",
                    ReadResult::kFailed,
                    {" Fatal input error in answer file ans-ends-inside-temperature-section.ans, "
                     "experiment #  2, line #  14: end of file inside the temperature section"},
                    1},
        FailureCase{"UnreadableGrstateField",
                    "ans-unreadable-grstate-field.ans",
                    ReadResult::kFailed,
                    {" Fatal input error in answer file ans-unreadable-grstate-field.ans, "
                     "experiment #  1, line #  8: grstate field in columns 20..30 cannot be read"},
                    1},
        FailureCase{"TemperatureTheRewriteCannotHold",
                    "ans-temperature-1000.ans",
                    ReadResult::kFailed,
                    {" Fatal input error in answer file ans-temperature-1000.ans, experiment #  1, line #  9: "
                     "grstate field in columns 2..7 (temperature 1000.000) does not fit its columns when the "
                     "answer file is rewritten after the fit"},
                    1},
        FailureCase{"DataPathLongerThanTheField",
                    "ans-data-path-over-90.ans",
                    ReadResult::kFailed,
                    {" Fatal input error in answer file ans-data-path-over-90.ans, experiment #  1, line #  3: "
                     "data-file path longer than 90 characters (columns 11..100)"},
                    1},
        FailureCase{"ThirtyOneParameterLines",
                    "ans-thirty-one-parameter-lines.ans",
                    ReadResult::kFailed,
                    {" Fatal input error in answer file ans-thirty-one-parameter-lines.ans, "
                     "experiment #  1, line #  35: more than 30 parameter lines in one experiment"},
                    1},
        FailureCase{"MalformedInitialValue",
                    "ans-malformed-initial-value.ans",
                    ReadResult::kFailed,
                    {" Fatal input error in answer file ans-malformed-initial-value.ans, "
                     "experiment #  1, line #  5: initial value is not a number: -5.2x"},
                    1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(AnswerFileReaderTest, EmptyOrAbsentFileHasNoExperiments) {
  FixtureFolder folder;
  // An empty file and a file that is not there both give kOk with zero experiments and no error
  // lines.
  for (const char* name : {"ans-empty.ans", "absent.ans"}) {
    const auto run = readFile(name);
    EXPECT_EQ(run->result, ReadResult::kOk) << name;
    EXPECT_EQ(run->state->experimentCount, 0) << name;
    EXPECT_TRUE(run->console.errors.empty()) << name;
  }
  // After the read, absent.ans exists, so a missing answer file is created instead of being
  // reported.
  EXPECT_TRUE(std::filesystem::exists("absent.ans"));
}

TEST(AnswerFileReaderTest, CountZeroStillReadsTheKeywordSections) {
  FixtureFolder folder;
  // debugEcho is on so that the echo of the associative section can be checked below.
  const auto run = readFile("ans-no-experiments-with-sections.ans", {.debugEcho = true});
  ASSERT_EQ(run->result, ReadResult::kOk);
  EXPECT_EQ(run->state->experimentCount, 0);
  // Experiment 1's assoc flags are set even though experimentCount stays 0, which shows the
  // keyword sections are parsed whatever the count.
  EXPECT_EQ(run->state->experiment[1].assoc[1][2], 1.0f);
  EXPECT_EQ(run->state->experiment[1].assoc[2][1], 0.0f);
  EXPECT_TRUE(run->console.saw(" associative model specs...: "));
}

TEST(AnswerFileReaderTest, LaterValueAndFirstDescriptorWin) {
  FixtureFolder folder;
  const auto run = readFile("ans-linked-values.ans");
  ASSERT_EQ(run->result, ReadResult::kOk);
  const KernelState& s = *run->state;
  EXPECT_EQ(s.experimentCount, 2);
  EXPECT_EQ(s.timeDomainCount, 2);
  // The two experiments together hold four slots, but logic 1 appears in both, so only three
  // distinct parameters are counted.
  EXPECT_EQ(s.parameters.count, 3);
  EXPECT_EQ(slotsOf(s, 1), (Slots{{1, 1}, {2, 2}}));
  EXPECT_EQ(slotsOf(s, 2), (Slots{{1, 1}, {3, 3}}));
  // Where logic 1 appears twice, the value from the later occurrence is kept while the descriptor
  // text comes from the first.
  EXPECT_FLOAT_EQ(s.parameters.value[1], -6.4f);
  EXPECT_EQ(s.parameters.descriptor[1].text(), "     tm.ans deltaG            ");
  EXPECT_FLOAT_EQ(s.experiment[2].ground.total[1], 2.5f);
  EXPECT_EQ(s.curve[2].lastPoint, 5);
}

TEST(AnswerFileReaderTest, FixMarksAndZeroValueWarnings) {
  struct Case {
    const char* file;
    std::vector<int> fixedDescriptors;
    std::vector<int> warned;
  };
  // fixedDescriptors lists the descriptor numbers expected to carry a fix mark. warned lists, in
  // order, the logic numbers expected to get the two-line zero-value warning.
  const Case cases[] = {
      {"ans-zero-initial-value.ans", {}, {2}},
      {"ans-capital-fix.ans", {}, {2}},
      {"ans-fix-in-model-name.ans", {1, 2}, {}},
      {"ans-desktop-layout.ans", {2, 4, 6, 8}, {}},
  };
  for (const Case& c : cases) {
    // Built inside the loop, so each case reads from its own fresh copy of the fixtures.
    FixtureFolder folder;
    const auto run = readFile(c.file);
    ASSERT_EQ(run->result, ReadResult::kOk) << c.file;
    std::vector<int> fixed;
    for (int d = 1; d <= run->state->parameters.count; ++d) {
      if (run->state->parameters.descriptorHasFix(d)) fixed.push_back(d);
    }
    EXPECT_EQ(fixed, c.fixedDescriptors) << c.file;
    std::vector<std::string> warnings;
    for (int logic : c.warned) {
      warnings.push_back(" Parameter of  " + std::to_string(logic) + " =  0.0 and is NOT FIXED.");
      warnings.push_back(" WARNING: will supply small positive value to input");
    }
    std::vector<std::string> seen;
    for (const std::string& line : run->console.lines) {
      // Keeps only the lines containing "NOT FIXED" or "WARNING", so other console output cannot
      // change the comparison, and the order the lines appeared in is preserved.
      if (line.find("NOT FIXED") != std::string::npos || line.find("WARNING") != std::string::npos) {
        seen.push_back(line);
      }
    }
    EXPECT_EQ(seen, warnings) << c.file;
  }
}

TEST(AnswerFileReaderTest, DoubleDashInAModelNameEndsTheBlock) {
  FixtureFolder folder;
  const auto run = readFile("ans-dashes-in-model-name.ans");
  ASSERT_EQ(run->result, ReadResult::kOk);
  // The block stops at the double dash, leaving a single slot and a single parameter, and the
  // grstate section after it is still read.
  EXPECT_EQ(slotsOf(*run->state, 1), (Slots{{1, 1}}));
  EXPECT_EQ(run->state->parameters.count, 1);
  EXPECT_FLOAT_EQ(run->state->experiment[1].ground.total[1], 1.5f);
}

TEST(AnswerFileReaderTest, GroundStatePressureKeepsWholeUnits) {
  FixtureFolder folder;
  const auto run = readFile("ans-grstate-fractional-pressure.ans");
  ASSERT_EQ(run->result, ReadResult::kOk);
  const GroundState& g = run->state->experiment[1].ground;
  // The fixed-width fields are compared with their padding, as in "pres " with its trailing blank.
  EXPECT_EQ(g.observable, "obspr");
  EXPECT_EQ(g.experimentType, "pres ");
  EXPECT_FLOAT_EQ(g.total[1], 1.5f);
  EXPECT_EQ(g.pressure, 0.0f);  // written 0000.500000; only "0000." is read
  EXPECT_FLOAT_EQ(g.temperature, 291.0f);
}

TEST(AnswerFileReaderTest, AssocGroupSetsItsFlagForARangeOfExperiments) {
  FixtureFolder folder;
  const auto run = readFile("ans-assoc-groups.ans");
  ASSERT_EQ(run->result, ReadResult::kOk);
  for (int e = 1; e <= 5; ++e) {
    // Experiments 1 to 4 get flag (2,3) from the group while experiment 5 does not. Flag (1,1)
    // stays 0 throughout, so a group sets only its own flag.
    EXPECT_EQ(run->state->experiment[e].assoc[2][3], e <= 4 ? 1.0f : 0.0f) << e;
    EXPECT_EQ(run->state->experiment[e].assoc[1][1], 0.0f) << e;
  }
}

TEST(AnswerFileReaderTest, AbsentAssocSectionSetsEveryFlag) {
  FixtureFolder folder;
  const auto run = readFile("ans-linked-values.ans");
  ASSERT_EQ(run->result, ReadResult::kOk);
  for (int e = 1; e <= 2; ++e) {
    for (int i = 1; i <= 5; ++i) {
      // Unlike the grouped file above, with no assoc section every one of the 5 by 5 flags is 1
      // for both experiments.
      for (int j = 1; j <= 5; ++j) EXPECT_EQ(run->state->experiment[e].assoc[i][j], 1.0f);
    }
  }
}

TEST(AnswerFileReaderTest, GrstateIsReadBeforeTemperatureFromOneLine) {
  FixtureFolder folder;
  const auto run = readFile("ans-keywords-on-one-line.ans");
  ASSERT_EQ(run->result, ReadResult::kOk);
  // Both temperatures are read from the same line and end up in separate fields: 291 in the
  // grstate and 300.5 in legacyTemperature.
  EXPECT_FLOAT_EQ(run->state->experiment[1].ground.temperature, 291.0f);
  EXPECT_FLOAT_EQ(run->state->experiment[1].legacyTemperature, 300.5f);
}

TEST(AnswerFileReaderTest, SimulationReadsAbscissasInsteadOfTriples) {
  FixtureFolder folder;
  // This is the same answer file as LaterValueAndFirstDescriptorWin, so any difference in curve 2
  // comes from performSimulation alone.
  const auto run = readFile("ans-linked-values.ans", {.performSimulation = true});
  ASSERT_EQ(run->result, ReadResult::kOk);
  // data-three-per-line.dat read as abscissas: the first number of each of its five lines.
  const CurveData& curve = run->state->curve[2];
  ASSERT_EQ(curve.lastPoint, 5);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(curve.points[i].x, static_cast<float>(i));
  EXPECT_TRUE(run->console.saw(" Enter simulation parameters for curve #  2"));
  // The ground-state globals message seen in the other runs does not appear in simulation mode.
  EXPECT_FALSE(run->console.saw("Read in ground-state globals file"));
}

TEST(AnswerFileReaderTest, EchoFollowsAutomaticMode) {
  struct Case {
    bool automatic;
    std::vector<std::string> lines;
  };
  // Without automatic mode, the number of experiments, the file name, the record number and the
  // globals line are all echoed. With it, only the globals line remains, and the comparison covers
  // the whole console, padding included.
  const Case cases[] = {
      {false,
       {" # of experiments =  1", " Filename for experiment #  1 = data-three-per-line.dat       ",
        " Record number =  12", " Read in ground-state globals file #  1"}},
      {true, {" Read in ground-state globals file #  1"}},
  };
  for (const Case& c : cases) {
    FixtureFolder folder;
    const auto run = readFile("ans-record-number.ans", {.automaticMode = c.automatic});
    ASSERT_EQ(run->result, ReadResult::kOk);
    // The record number is read in both modes, so automatic mode changes only the echo.
    EXPECT_EQ(run->state->experiment[1].recordNumber, 12);
    EXPECT_EQ(run->console.lines, c.lines) << "automatic " << c.automatic;
  }
}

TEST(AnswerFileReaderTest, DebugEchoShowsWhatWasRead) {
  FixtureFolder folder;
  const auto run = readFile("ans-keywords-on-one-line.ans", {.debugEcho = true});
  ASSERT_EQ(run->result, ReadResult::kOk);
  for (const char* line :
       {" Data type = TIMEGS", " Mpoint of  1 1 1  =  1", " Mpoint of  1 1 2  =  1",
        " Param. descriptor =      tm.ans deltaG            . Initial guess = ", " gsobservabl of exp. #  1 = obspr",
        " Temperature of exp. #  1 = ", " assoc of  5 5 exp. #  1 = ", " Total number of fitting parameters =  1",
        " Total number of freq. experiments =  0", " Total number of time domain experiments =  1"}) {
    // Each expected line must appear somewhere on the console, and the order among them is not
    // checked here.
    EXPECT_TRUE(run->console.saw(line)) << line;
  }
  // Comparing positions confirms that the grstate echo comes before the temperature echo.
  EXPECT_LT(run->console.indexOf("gsobservabl"), run->console.indexOf("Temperature of exp."));
}

}  // namespace
}  // namespace talvor
