/*
 * Checks that answer files are read into the project model and master table and come back
 * unchanged when written out again. writeAgain is the shared path: readAnswerProject fills a
 * LoadedAnswerFile, applyLoadedProject copies it into the project and table, and answerFileLines
 * renders them. The load must report kLoaded before anything is applied. The bundled examples and
 * a fixture saved by saveAndReload are compared line for line. Malformed files must be refused
 * with their kind and message, and data-file names are checked in both the one-line and the
 * two-line layout.
 */
#include "project/answer_file_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/text_file.h"
#include "files/project_fixture.h"
#include "project/answer_file_writer.h"
#include "support/temp_dir.h"

using namespace talvorgui;

namespace {

namespace fs = std::filesystem;

// Loads the answer file, looking for its model file in the file's own folder, and renders the
// result again with a fresh logic-number table. When the load fails it returns an empty list and
// leaves project and table as they were, so callers must check status before using the lines.
std::vector<std::string> writeAgain(const fs::path& answerFile, ProjectModel& project, MasterTableState& table,
                                    LoadStatus& status) {
  LoadedAnswerFile loaded;
  status = readAnswerProject(answerFile, answerFile.parent_path(), loaded);
  if (status.kind != LoadStatus::kLoaded) return {};
  applyLoadedProject(project, table, loaded);
  LogicNumberTable logic;
  return answerFileLines(project, table.table, {project.modelFileName, {}}, logic);
}

// rfind from position 0 can only match at the start, so this is a prefix test for the column
// header line, the one line whose element names may differ from the example.
bool isHeader(const std::string& line) { return line.rfind(" -------parameter type-", 0) == 0; }

class ExampleProjects : public ::testing::TestWithParam<const char*> {};

// Every example loads, and writing it again gives back its lines (the header's element names
// apart, which the examples leave blank for absent elements).
TEST_P(ExampleProjects, LoadAndWriteGiveTheFileBack) {
  const fs::path answerFile = fs::path(TALVOR_EXAMPLES_DIR) / GetParam() / "t.ans";
  std::vector<std::string> original;
  ASSERT_TRUE(readTextLines(answerFile, original));
  ProjectModel project = defaultProjectModel();
  MasterTableState table;
  LoadStatus status;
  std::vector<std::string> written = writeAgain(answerFile, project, table, status);
  ASSERT_EQ(status.kind, LoadStatus::kLoaded) << status.message;
  // The counts must agree first, or the loop below would index past the end of written.
  ASSERT_EQ(written.size(), original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    if (!isHeader(original[i])) {
      EXPECT_EQ(written[i], original[i]) << "line " << i + 1;
    }
  }
  EXPECT_TRUE(project.loaded);
  EXPECT_EQ(table.store.rows, table.table.rows);
}

// Test names may not contain hyphens, so the generator drops them: dimer-titration becomes
// dimertitration.
INSTANTIATE_TEST_SUITE_P(AnswerFileLoader, ExampleProjects,
                         ::testing::Values("dimer-titration", "denaturation", "two-titrations"), [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// Two folding scans (one following a fraction) and a titration of the second element; a
// two-site complex. Every cell holds a distinct value.
ProjectFixture threeExperiments() {
  ProjectFixture f(2, 4, {1, 2, 1, 1},
                   {{kFolding, 0, "fold.dat", {"2.5", "10", "0", "0", "0", "298.15"}},
                    {kFolding, 3, "frac.dat", {"2.5", "10", "0", "0", "0", "298"}},
                    {kTitrationSecond, 0, "lig.dat", {"1.25", "0", "0", "0", "0", "291"}}});
  f.project.elementNames[0].text = "P";
  f.project.elementNames[1].text = "L";
  f.project.scaler = 0;
  f.project.modelFileName = "roundm.ans";
  // Every empty value cell, in the odd columns 1, 3 and 5 of experiments 1 to 3, gets
  // row.experiment; row 4 of experiment 2, for example, gets 4.2. A value read back into the wrong
  // row or experiment therefore cannot pass unnoticed.
  for (int r = 1; r < f.table.table.rows; ++r)
    for (int k = 1; k <= 3; ++k)
      if (f.cell(r, 2 * k - 1).empty()) f.cell(r, 2 * k - 1) = std::to_string(r) + "." + std::to_string(k);
  f.cell(7, 2) = "F";
  zeroHiddenConditions(f.project);
  return f;
}

// Writes the fixture's answer file as round.ans and its model file as roundm.ans side by side,
// because writeAgain resolves the model in the answer file's folder. first receives the lines as
// written, and the lines produced after reloading are returned. The checks are EXPECT rather than
// ASSERT, so a failed write still reaches the caller's comparison.
std::vector<std::string> saveAndReload(talvor::testing::TempDir& dir, ProjectFixture& f, ProjectModel& project,
                                       MasterTableState& table, std::vector<std::string>& first) {
  LogicNumberTable logic;
  // The model name passed here has to match the file written two lines below, or the load would
  // end in kModelFileMissing.
  first = answerFileLines(f.project, f.table.table, {"roundm.ans", {}}, logic);
  EXPECT_TRUE(writeTextLines(dir.path() / "round.ans", first));
  EXPECT_TRUE(writeTextLines(dir.path() / "roundm.ans", modelFileLines(f.project)));
  LoadStatus status;
  std::vector<std::string> second = writeAgain(dir.path() / "round.ans", project, table, status);
  EXPECT_EQ(status.kind, LoadStatus::kLoaded) << status.message;
  return second;
}

// Written, loaded and written again: the same file, links and fix marks included.
TEST(AnswerFileLoader, RoundTripKeepsLinksAndLogicNumbers) {
  talvor::testing::TempDir dir;
  ProjectFixture f = threeExperiments();
  // The same link is typed two ways, as a right-aligned comma list and with plain blanks; both
  // read back below as the comma list right-aligned in ten columns.
  f.link(1) = "     1,2,3";
  f.link(3) = "1 2 3";
  ProjectModel project = defaultProjectModel();
  MasterTableState table;
  std::vector<std::string> first;
  EXPECT_EQ(saveAndReload(dir, f, project, table, first), first);
  EXPECT_EQ(modelFileLines(project), modelFileLines(f.project));
  EXPECT_EQ(table.table.text(1, table.table.cols - 1), "     1,2,3");
  EXPECT_EQ(table.table.text(3, table.table.cols - 1), "     1,2,3");
  EXPECT_EQ(table.table.text(7, 2), "F");
  EXPECT_EQ(project.experiments[1].conditions[kXfracSpecies].text, "00");
  EXPECT_EQ(project.experiments[0].conditions[kFirstConcentration].text, "2.5");
  EXPECT_EQ(project.experiments[0].conditions[kTemperatureCondition].text, "298.15");
  EXPECT_EQ(project.experiments[2].type, kTitrationSecond);
}

// A link between some of the experiments survives a load: the pattern names exactly them, so
// the file written again shares the same parameters.
TEST(AnswerFileLoader, LinkOfTwoOutOfThreeSurvivesTheLoad) {
  talvor::testing::TempDir dir;
  ProjectFixture f = threeExperiments();
  // Only experiments 2 and 3 share the row 1 parameter, and the reloaded cell keeps exactly that
  // list rather than all three.
  f.link(1) = "       2,3";
  ProjectModel project = defaultProjectModel();
  MasterTableState table;
  std::vector<std::string> first;
  const std::vector<std::string> second = saveAndReload(dir, f, project, table, first);
  EXPECT_EQ(table.table.text(1, table.table.cols - 1), "       2,3");
  EXPECT_EQ(second, first);
}

// One malformed answer file: name becomes the test name, answerText is the file's whole content,
// and message is the expected start of the status message.
struct BadFileCase {
  const char* name;
  const char* answerText;
  LoadStatus::Kind kind;
  const char* message;
};

class BadAnswerFiles : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadAnswerFiles, AreRefusedWithTheirMessage) {
  talvor::testing::TempDir dir;
  dir.write("bad.ans", GetParam().answerText);
  LoadedAnswerFile loaded;
  const LoadStatus status = readAnswerProject(dir.path() / "bad.ans", dir.path(), loaded);
  EXPECT_EQ(status.kind, GetParam().kind);
  // Only the expected prefix is compared, so a message that goes on with a folder, like the
  // missing model file's, still matches.
  EXPECT_EQ(status.message.substr(0, std::string(GetParam().message).size()), GetParam().message);
}

// A count too large for an int still counts as too many experiments, while a too-negative one is a
// general problem. A file that stops right after the count, before any experiment block, is a
// general problem too. Both \r\n and \n line ends are used.
INSTANTIATE_TEST_SUITE_P(
    AnswerFileLoader, BadAnswerFiles,
    ::testing::Values(
        BadFileCase{"model-file-instead", "Number of Free Energy Equations:1\r\n", LoadStatus::kWrongFileType,
                    "Attempted to read a model file or wrong file type!?"},
        BadFileCase{"seventeen-experiments", " Total number of experiments = 17\r\n", LoadStatus::kTooManyExperiments,
                    "Maximum number of Experiments is 16. Please manually edit experiment answer file. (accordingly)"},
        BadFileCase{"experiment-count-beyond-integer-range", " Total number of experiments = 6666666666666666666\r\n",
                    LoadStatus::kTooManyExperiments,
                    "Maximum number of Experiments is 16. Please manually edit experiment answer file. (accordingly)"},
        BadFileCase{"negative-experiment-count-beyond-integer-range",
                    " Total number of experiments = -6666666666666666666\r\n", LoadStatus::kProblem,
                    "Problem loading file!"},
        BadFileCase{"missing-model-file",
                    " Total number of experiments = 1\n Data type:TIMEGS\n Filename:a.dat\n header\n"
                    "  nonem.ans deltaG                 01  01       5.5\n",
                    LoadStatus::kModelFileMissing, "File: nonem.ans cannot be found in the PATH: "},
        BadFileCase{"ends-inside-a-block", " Total number of experiments = 1\n", LoadStatus::kProblem,
                    "Problem loading file!"}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::erase(name, '-');
      return name;
    });

// The name is read from its columns; only the older one-line layout, which carried further
// fields after the name, is cut before them.
TEST(AnswerFileLoader, DataFileNamesAreReadByTheirColumns) {
  struct Case {
    bool oneLineLayout;
    std::string written;
    std::string expected;
  };
  // In the old layout the name is cut before the fields that follow it. In the new layout inner
  // blanks and slashes stay, trailing blanks go but a leading one stays, and a name of 91
  // characters keeps only its first 90.
  const std::vector<Case> cases{{true, "old data.dat 0 7", "old data.dat"},
                                {false, "series 01/d1.dat", "series 01/d1.dat"},
                                {false, " lead.dat  ", " lead.dat"},
                                {false, std::string(89, 'a') + "bc", std::string(89, 'a') + "b"}};
  talvor::testing::TempDir dir;
  ProjectFixture f(1, 2, {1, 1}, {{kTitrationFirst, 0, "a.dat", {}}});
  ASSERT_TRUE(writeTextLines(dir.path() / "model.ans", modelFileLines(f.project)));
  for (const Case& c : cases) {
    LogicNumberTable logic;
    std::vector<std::string> lines = answerFileLines(f.project, f.table.table, {"model.ans", {}}, logic);
    if (c.oneLineLayout) {
      // The one-line layout puts the name on the Data type line after fifteen blanks and has no
      // Filename line, hence the erase.
      lines[1] = " Data type:TIMEGS" + std::string(15, ' ') + c.written;
      lines.erase(lines.begin() + 2);
    } else {
      lines[2] = " Filename:" + c.written;
    }
    ASSERT_TRUE(writeTextLines(dir.path() / "names.ans", lines));
    LoadedAnswerFile loaded;
    ASSERT_EQ(readAnswerProject(dir.path() / "names.ans", dir.path(), loaded).kind, LoadStatus::kLoaded) << c.written;
    EXPECT_EQ(loaded.experiments[0].dataFile, c.expected);
  }
}

}  // namespace
