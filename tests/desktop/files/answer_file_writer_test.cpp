/*
 * Checks the text written for a project: answer-file lines column by column, the logic numbers
 * handed out to parameters and shared through links, the model file, and the model file name
 * derived from the answer file. The ProjectFiles tests go through saveProjectFiles, which writes
 * the user's answer and model files and also a kernel copy in the application folder (t.ans,
 * tm.ans and data files under temp). The last test reads that copy with the kernel's own readers,
 * so both sides are held to the same format. dimerTitration and parameterLine supply the fixture
 * and the expected line layout that several tests share.
 */
#include "project/answer_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/text_file.h"
#include "files/project_fixture.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/model/model_file.h"
#include "project/project_files.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

using namespace talvorgui;

namespace {

// The 16-column fix field: blank for a free parameter, and fix followed by thirteen blanks for a
// fixed one.
const std::string kFree(16, ' ');
const std::string kFixed = "fix" + std::string(13, ' ');

// Builds an expected parameter line: a blank, the model field (callers pass it with its leading
// blanks), a blank, the kind padded to seven, the fix field, the logic number twice, then seven
// blanks and the value. With an empty value and an eleven-column model field the line is
// 1+11+1+7+16+2+2+2+7 = 49 characters, the length checked further down.
std::string parameterLine(const std::string& model, const std::string& kind, const std::string& fix,
                          const std::string& logic, const std::string& value) {
  std::string type = kind;
  type.resize(7, ' ');
  return " " + model + " " + type + fix + logic + "  " + logic + "       " + value;
}

// Free energy 1 + P, P2 from P: one free-energy species; titrated in one experiment.
ProjectFixture dimerTitration(const std::string& file = "dimer.dat") {
  // One element P with the species P2 (stoichiometry 2), titrated once. Values sit in rows 1, 3
  // and 4, and the F in column 2 fixes row 4.
  ProjectFixture f(1, 2, {1, 1}, {{kTitrationFirst, 0, file, {}}});
  f.project.modelFileName = "dimerm.ans";
  f.project.elementNames[0].text = "P";
  f.project.species[0].stoich[0].text = "2";
  f.project.scaler = 1;
  f.cell(1, 1) = "5.5";
  f.cell(3, 1) = "1.8";
  f.cell(4, 1) = "1.0";
  f.cell(4, 2) = "F";
  return f;
}

TEST(AnswerFileWriter, SingleExperimentNumbersItsLinesFromOne) {
  ProjectFixture f = dimerTitration();
  LogicNumberTable logic;
  const std::vector<std::string> lines = answerFileLines(f.project, f.table.table, {"dimerm.ans", {}}, logic);
  // The three parameter lines take logic numbers 01 to 03 in order, and only the row marked F
  // carries kFixed.
  const std::vector<std::string> expected{
      " Total number of experiments = 1",
      " Data type:TIMEGS",
      " Filename:dimer.dat",
      " -------parameter type-  P  D  F---logic #---  ---initial value---",
      parameterLine(" dimerm.ans", "deltaG", kFree, "01", "5.5"),
      parameterLine(" dimerm.ans", "Xval", kFree, "02", "1.8"),
      parameterLine(" dimerm.ans", "Xval", kFixed, "03", "1.0"),
      " " + std::string(65, '-'),
      " grstate parameters follow:",
      " obspr 00 00 prot  0000.000000 0000.000000 0000.000000 0000.000000 0000.000000",
      " 291.00"};
  EXPECT_EQ(lines, expected);
  // at(experiment, line) returns the number given to that line, with both counted from 1.
  EXPECT_EQ(logic.at(1, 1), 1);
  EXPECT_EQ(logic.at(1, 3), 3);
}

// pattern is typed into the link cell of the deltaG row; second lists the logic numbers expected
// for experiment 2's three lines.
struct LinkCase {
  const char* name;
  const char* pattern;      // on the deltaG row
  std::vector<int> second;  // logic numbers of experiment 2's lines
};

class LinkPatterns : public ::testing::TestWithParam<LinkCase> {};

// Experiment 1 always gets 1, 2, 3. When the pattern names both experiments, also in the
// run-together form 12, experiment 2 reuses 1 for deltaG and its own lines continue from 4 without
// a gap. A pattern that leaves out either experiment shares nothing, so experiment 2 takes 4, 5,
// 6.
TEST_P(LinkPatterns, SharedNumbersDoNotAdvanceTheCounter) {
  ProjectFixture f(1, 2, {1, 1}, {{kTitrationFirst, 0, "a.dat", {}}, {kTitrationFirst, 0, "b.dat", {}}});
  f.link(1) = GetParam().pattern;
  LogicNumberTable logic;
  answerFileLines(f.project, f.table.table, {"model.ans", {}}, logic);
  EXPECT_EQ(logic.lines[1], (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(logic.lines[2], GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(AnswerFileWriter, LinkPatterns,
                         ::testing::Values(LinkCase{"BothListed", "       1,2", {1, 4, 5}},
                                           LinkCase{"DigitsRunTogether", "12", {1, 4, 5}},
                                           LinkCase{"SecondNotListed", "1", {4, 5, 6}},
                                           LinkCase{"OnlySecondListed", "2", {4, 5, 6}},
                                           LinkCase{"NoPattern", "", {4, 5, 6}}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a titration as experiment 1, the slope row of two folding scans takes a typed link,
// keeps it when the table is built again, and the scans share one slope; the titration's own
// cell stays "N/A (leave blank)".
TEST(AnswerFileWriter, SlopeLinkTypedWithATitrationFirst) {
  ProjectFixture f(2, 3, {1, 1, 1},
                   {{kTitrationSecond, 0, "t.dat", {}}, {kFolding, 3, "a.dat", {}}, {kFolding, 3, "b.dat", {}}});
  MasterTable& table = f.table.table;
  ASSERT_EQ(table.text(2, 1), kNotApplicable);
  // commitMasterCells returns an empty message on success. The range is the single link cell of
  // row 2 in the last column, and the typed 2,3 is stored right-aligned in ten columns.
  EXPECT_EQ(commitMasterCells(table, f.project, {2, table.cols - 1, 2, table.cols - 1}, "2,3"), "");
  EXPECT_EQ(f.link(2), "       2,3");
  // Storing and then rebuilding the table is the path that must neither drop the link nor
  // overwrite the titration's N/A cell.
  storeMasterTable(table, f.table.store);
  buildMasterTable(f.table, f.project);
  EXPECT_EQ(f.link(2), "       2,3");
  EXPECT_EQ(table.text(2, 1), kNotApplicable);
  LogicNumberTable logic;
  answerFileLines(f.project, table, {"model.ans", {}}, logic);
  // Titration: deltaG and three signals; each scan: deltaG, mslope, Sval, Eval.
  EXPECT_EQ(logic.lines[2], (std::vector<int>{5, 6, 7, 8}));
  EXPECT_EQ(logic.lines[3], (std::vector<int>{9, 6, 10, 11}));
}

TEST(AnswerFileWriter, ModelNameIsRightAlignedInElevenColumns) {
  ProjectFixture f = dimerTitration();
  LogicNumberTable logic;
  EXPECT_EQ(answerFileLines(f.project, f.table.table, {"abcdefm.ans", {}}, logic)[4].substr(0, 13), " abcdefm.ans ");
  EXPECT_EQ(answerFileLines(f.project, f.table.table, {"model.ans", {}}, logic)[4].substr(0, 13), "   model.ans ");
}

TEST(AnswerFileWriter, EmptyValueCellEndsTheLineAfterSevenBlanks) {
  ProjectFixture f = dimerTitration();
  f.cell(1, 1).clear();
  LogicNumberTable logic;
  const std::string line = answerFileLines(f.project, f.table.table, {"dimerm.ans", {}}, logic)[4];
  EXPECT_EQ(line, parameterLine(" dimerm.ans", "deltaG", kFree, "01", ""));
  // 49 is the parameterLine length worked out with nothing after the seven blanks, so an empty
  // cell adds no padding.
  EXPECT_EQ(line.size(), 49u);
}

TEST(AnswerFileWriter, ModelFileNameTakesSixCharactersOfTheBaseName) {
  // The name is the first six characters or fewer before the first dot, then m.ans: titration
  // gives titrat, ab.v2 gives ab, and fixed keeps all five. A name without an extension gives an
  // empty result.
  EXPECT_EQ(modelFileNameFor("/data/titration.ans"), "titratm.ans");
  EXPECT_EQ(modelFileNameFor("/data/ab.v2.ans"), "abm.ans");
  EXPECT_EQ(modelFileNameFor("/data/fixed.ans"), "fixedm.ans");
  EXPECT_EQ(modelFileNameFor("/data/noextension"), "");
}

TEST(AnswerFileWriter, GroundStateLineOfATwoElementTitration) {
  ProjectFixture f(2, 3, {1, 1, 1}, {{kTitrationFirst, 0, "x.dat", {"9", "1.5", "0", "0", "0", "291"}}});
  zeroHiddenConditions(f.project);
  LogicNumberTable logic;
  const std::vector<std::string> lines = answerFileLines(f.project, f.table.table, {"model.ans", {}}, logic);
  ASSERT_GE(lines.size(), 2u);
  // The second of the given conditions, 1.5, shows in the second field as four integer digits and
  // six decimals. The temperature 291 ends the file as 291.00.
  EXPECT_EQ(lines[lines.size() - 2], " obspr 00 00 prot  0000.000000 0001.500000 0000.000000 0000.000000 0000.000000");
  EXPECT_EQ(lines.back(), " 291.00");
}

// A two-site complex in a temperature scan: deltaG and xsiteG for its sites, then one deltaH
// per site, then one signal per site of every species.
TEST(AnswerFileWriter, SpeciesWithTwoSitesInATemperatureScan) {
  ProjectFixture f(1, 2, {2, 1}, {{kTemperature, 0, "t.dat", {"1", "0", "0", "0", "0", "298"}}});
  LogicNumberTable logic;
  const std::vector<std::string> lines = answerFileLines(f.project, f.table.table, {"model.ans", {}}, logic);
  std::vector<std::string> kinds;
  // Columns 13 to 19 hold the kind, and the loop stops at the dashed line that closes the
  // parameter block.
  for (size_t i = 4; i < lines.size() && lines[i].find("--") == std::string::npos; ++i)
    kinds.push_back(lines[i].substr(13, 7));
  // One deltaH per site gives two for the two sites. One Xval per site of every species gives
  // three: two from the complex and one from the other species.
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"deltaG ", "xsiteG ", "deltaH ", "deltaH ", "Xval   ", "Xval   ", "Xval   "}));
  EXPECT_EQ(lines.back(), " 298.00");

  const std::vector<std::string> model = modelFileLines(f.project);
  // The first species' line ends in (02.00), where each one-site species in the two-element test
  // below ends in (01.00).
  EXPECT_EQ(model[6], std::string(16, ' ') + "01(01.00)(00.00)(00.00)(02.00)");
  // The count is five header lines and a star line, two species lines, a star line, two lines, a
  // star line and three per-site lines.
  EXPECT_EQ(model.size(), 6u + 2 + 1 + 2 + 1 + 3);
  EXPECT_EQ(model.back(), std::string(16, ' ') + "02(1.00)");
}

TEST(AnswerFileWriter, ModelFileOfTwoElements) {
  ProjectFixture f(2, 3, {1, 1, 1}, {{kTitrationFirst, 0, "x.dat", {}}});
  f.project.species[0].stoich[0].text = "2";
  // scaler 2 is written as code 3, which the header's own legend reads as mM; solver 1 is written
  // as MFLD.
  f.project.scaler = 2;
  f.project.solver = 1;
  const std::string indent(16, ' ');
  const std::vector<std::string> expected{"Number of Free Energy Equations:1",
                                          "Number of Possible Species:3",
                                          "Number of Elements:2",
                                          "Concentration Scaler(3=mM,6=uM,9=nM):3",
                                          "Solver:MFLD",
                                          std::string(75, '*'),
                                          indent + "01(02.00)(01.00)(00.00)(01.00)",
                                          indent + "02(01.00)(00.00)(00.00)(01.00)",
                                          indent + "03(00.00)(01.00)(00.00)(01.00)",
                                          std::string(75, '*'),
                                          indent + "01(0.00)(0.00)(0.00)",
                                          indent + "02(0.00)(0.00)(0.00)",
                                          indent + "03(0.00)(0.00)(0.00)",
                                          std::string(75, '*'),
                                          indent + "01(1.00)",
                                          indent + "02(1.00)",
                                          indent + "03(1.00)"};
  EXPECT_EQ(modelFileLines(f.project), expected);
}

// The kernel's copy names tm.ans and the data-file copies in temp, relative to the application
// folder it runs in; the user's file keeps the user's names. Both carry the same logic numbers.
TEST(ProjectFiles, KernelCopyNamesTmAnsAndTempPaths) {
  talvor::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "app" / "temp");
  std::filesystem::create_directories(dir.path() / "user");
  dir.write("user/dimer.dat", "0.5 1.05 0.01\n1 1.12 0.01\n");
  // The data file is given by its full path, which the user's answer file keeps on its Filename
  // line.
  ProjectFixture f = dimerTitration((dir.path() / "user" / "dimer.dat").string());
  std::vector<std::string> messages;
  const SavePrompts prompts{[&](const std::string& m) { messages.push_back(m); },
                            [](const std::string&) { return true; }};
  const SaveRequest request{dir.path() / "user" / "dimer.ans", dir.path() / "app", dir.path() / "app", {}, false};
  ASSERT_EQ(saveProjectFiles(f.project, f.table.table, request, prompts), SaveOutcome::kSaved);
  EXPECT_TRUE(messages.empty());
  // The save copies the data file into the application's temp folder and writes the model file
  // dimerm.ans beside the user's answer file.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "app" / "temp" / "dimer.dat"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "user" / "dimerm.ans"));

  std::vector<std::string> user;
  std::vector<std::string> copy;
  ASSERT_TRUE(readTextLines(dir.path() / "user" / "dimer.ans", user));
  ASSERT_TRUE(readTextLines(dir.path() / "app" / "t.ans", copy));
  ASSERT_EQ(user.size(), copy.size());
  EXPECT_EQ(user[2], " Filename:" + (dir.path() / "user" / "dimer.dat").string());
  EXPECT_EQ(copy[2], " Filename:temp/dimer.dat");
  for (size_t i = 4; i <= 6; ++i) {
    EXPECT_EQ(user[i].substr(0, 13), "  dimerm.ans ");
    EXPECT_EQ(copy[i].substr(0, 13), "      tm.ans ");
    EXPECT_EQ(user[i].substr(13), copy[i].substr(13));
  }
  EXPECT_EQ(dir.read("app/tm.ans"), dir.read("user/dimerm.ans"));
  // The kernel copy uses CRLF line ends.
  EXPECT_NE(dir.read("app/t.ans").find("\r\n"), std::string::npos);
}

// A save replaces the user's files as an editor would: a 0640 answer file stays 0640, and a
// model file reached through a symbolic link stays a link whose target holds the new model.
TEST(ProjectFiles, SaveKeepsPermissionsAndSymbolicLinks) {
  namespace fs = std::filesystem;
  talvor::testing::TempDir dir;
  fs::create_directories(dir.path() / "app" / "temp");
  fs::create_directories(dir.path() / "user" / "models");
  dir.write("user/dimer.dat", "0.5 1.05 0.01\n1 1.12 0.01\n");
  dir.write("user/dimer.ans", "old answer\n");
  dir.write("user/models/shared.ans", "old model\n");
  // Owner read and write plus group read is 0640, the mode the answer file must keep after the
  // save.
  fs::permissions(dir.path() / "user" / "dimer.ans",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // dimerm.ans is a relative link into models, so the new model must land in shared.ans and the
  // link itself must remain.
  fs::create_symlink("models/shared.ans", dir.path() / "user" / "dimerm.ans");
  ProjectFixture f = dimerTitration((dir.path() / "user" / "dimer.dat").string());
  // Any message fails the test, and the second callback answers every question with true.
  const SavePrompts prompts{[](const std::string& m) { ADD_FAILURE() << m; }, [](const std::string&) { return true; }};
  const SaveRequest request{dir.path() / "user" / "dimer.ans", dir.path() / "app", dir.path() / "app", {}, false};
  ASSERT_EQ(saveProjectFiles(f.project, f.table.table, request, prompts), SaveOutcome::kSaved);

  EXPECT_EQ(fs::status(dir.path() / "user" / "dimer.ans").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(dir.read("user/dimer.ans").rfind(" Total number of experiments = 1\r\n", 0), 0u);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "user" / "dimerm.ans"));
  EXPECT_EQ(dir.read("user/models/shared.ans"), dir.read("app/tm.ans"));
  // No entry whose name starts with a dot may be left in the user folder after the save.
  for (const auto& entry : fs::directory_iterator(dir.path() / "user"))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Before a run, a model changed since the last save is written to the user's model file too (the
// old one kept as name.bak), so the saved project is the one that ran; an unchanged model file
// is not touched.
TEST(ProjectFiles, RunWritesTheModelFileOnlyWhenTheModelChanged) {
  namespace fs = std::filesystem;
  talvor::testing::TempDir dir;
  fs::create_directories(dir.path() / "app" / "temp");
  dir.write("dimer.dat", "0.5 1.05 0.01\n1 1.12 0.01\n");
  ProjectFixture f = dimerTitration((dir.path() / "dimer.dat").string());
  const SavePrompts prompts{[](const std::string& m) { ADD_FAILURE() << m; }, [](const std::string&) { return true; }};
  SaveRequest request{dir.path() / "dimer.ans", dir.path() / "app", dir.path() / "app", {}, false};
  // This first save sets the model file that the later runs are compared against.
  ASSERT_EQ(saveProjectFiles(f.project, f.table.table, request, prompts), SaveOutcome::kSaved);
  const std::string saved = dir.read("dimerm.ans");

  // A run with the model unchanged leaves the user's model file as it was saved and makes no
  // backup.
  request.calc = true;
  ASSERT_EQ(saveProjectFiles(f.project, f.table.table, request, prompts), SaveOutcome::kSaved);
  EXPECT_FALSE(fs::exists(dir.path() / "dimerm.ans.bak"));
  EXPECT_EQ(dir.read("dimerm.ans"), saved);

  // Changing the scaler changes the model, so this run moves the old file to dimerm.ans.bak and
  // writes the same text as the kernel's tm.ans.
  f.project.scaler = 2;
  ASSERT_EQ(saveProjectFiles(f.project, f.table.table, request, prompts), SaveOutcome::kSaved);
  EXPECT_EQ(dir.read("dimerm.ans.bak"), saved);
  EXPECT_EQ(dir.read("dimerm.ans"), dir.read("app/tm.ans"));
  EXPECT_NE(dir.read("dimerm.ans"), saved);
}

// A data file whose copy would be named beyond the kernel's 90 columns is refused before
// anything is written; the install path plays no part.
TEST(ProjectFiles, DataFileNameBeyondTheKernelsColumnsIsRefused) {
  namespace fs = std::filesystem;
  talvor::testing::TempDir dir;
  fs::create_directories(dir.path() / "app" / "temp");
  // 82 + 4 = 86 characters, and temp/ makes 91, one beyond the 90 the kernel reads. The limit
  // applies to the name as the kernel copy writes it.
  const std::string longName = std::string(82, 'd') + ".dat";  // temp/ and 86 characters: 91
  dir.write(longName, "0.5 1.05 0.01\n");
  ProjectFixture f = dimerTitration((dir.path() / longName).string());
  std::vector<std::string> messages;
  const SavePrompts prompts{[&](const std::string& m) { messages.push_back(m); },
                            [](const std::string&) { return true; }};
  const SaveRequest request{dir.path() / "dimer.ans", dir.path() / "app", dir.path() / "app", {}, true};
  // The save ends kStopped with exactly one message, and afterwards neither the user's answer file
  // nor the kernel's t.ans exists.
  EXPECT_EQ(saveProjectFiles(f.project, f.table.table, request, prompts), SaveOutcome::kStopped);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("too long for the kernel"), std::string::npos) << messages[0];
  EXPECT_FALSE(fs::exists(dir.path() / "dimer.ans"));
  EXPECT_FALSE(fs::exists(dir.path() / "app" / "t.ans"));
}

// A project with two linked titrations and a fixed signal, written by the desktop and read by
// the kernel's own readers.
TEST(ProjectFiles, KernelReadsWhatTheDesktopWrites) {
  talvor::testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "temp");
  dir.write("a.dat", "0.5 1.05 0.01\n1 1.12 0.01\n2 1.20 0.01\n");
  dir.write("b.dat", "0.5 1.01 0.01\n1 1.02 0.01\n");
  // Two titrations of one element. Rows 1, 3 and 4 get the same values in both value columns, then
  // experiment 2's row 3 is changed to 2.5. Row 4 is fixed in both, and row 1 is linked across
  // both.
  ProjectFixture f(1, 2, {1, 1},
                   {{kTitrationFirst, 0, (dir.path() / "a.dat").string(), {}},
                    {kTitrationFirst, 0, (dir.path() / "b.dat").string(), {}}});
  f.project.scaler = 1;
  f.project.species[0].stoich[0].text = "2";
  f.project.modelFileName = "linkm.ans";
  const std::vector<std::pair<int, std::string>> values{{1, "-5.25"}, {3, "1.5"}, {4, "1.0"}};
  for (const auto& [row, value] : values) {
    f.cell(row, 1) = value;
    f.cell(row, 3) = value;
  }
  f.cell(3, 3) = "2.5";
  f.cell(4, 2) = "F";
  f.cell(4, 4) = "F";
  f.link(1) = "       1,2";
  std::vector<std::string> messages;
  const SavePrompts prompts{[&](const std::string& m) { messages.push_back(m); },
                            [](const std::string&) { return true; }};
  // The answer file and both folder fields all point at dir, so t.ans and tm.ans are written into
  // dir itself.
  ASSERT_EQ(
      saveProjectFiles(f.project, f.table.table, {dir.path() / "link.ans", dir.path(), dir.path(), {}, false}, prompts),
      SaveOutcome::kSaved);

  talvor::KernelState state;
  state.settings.automaticMode = true;
  talvor::testing::RecordingConsole console;
  ASSERT_EQ(talvor::readAnswerFile(state, console), talvor::ReadResult::kOk) << ::testing::PrintToString(console.lines);
  ASSERT_EQ(state.experimentCount, 2);
  // There are five parameters: 1, 2, 3 for experiment 1 and, with deltaG shared, 1, 4, 5 for
  // experiment 2, as listed in slots.
  EXPECT_EQ(state.parameters.count, 5);
  const std::vector<std::vector<int>> slots{{1, 2, 3}, {1, 4, 5}};
  for (int e = 1; e <= 2; ++e) {
    ASSERT_EQ(state.experiment[e].slotCount(), 3);
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(state.experiment[e].slots[j].logic, slots[e - 1][j - 1]);
      EXPECT_EQ(state.experiment[e].slots[j].descriptor, slots[e - 1][j - 1]);
      // The numbers the kernel reads match the ones the save stored in project.logicNumbers.
      EXPECT_EQ(state.experiment[e].slots[j].logic, f.project.logicNumbers.at(e, j));
    }
    EXPECT_EQ(state.experiment[e].ground.experimentType, "prot ");
    EXPECT_EQ(state.experiment[e].ground.temperature, 291.0f);
    EXPECT_EQ(state.experiment[e].dataType, "TIMEGS");
  }
  EXPECT_EQ(state.parameters.value[1], -5.25f);
  EXPECT_EQ(state.parameters.value[2], 1.5f);
  // Parameter 4 is experiment 2's row 3, so it holds 2.5 rather than 1.5; parameter 3 is
  // experiment 1's fixed row 4.
  EXPECT_EQ(state.parameters.value[4], 2.5f);
  EXPECT_TRUE(state.parameters.descriptorHasFix(3));
  EXPECT_FALSE(state.parameters.descriptorHasFix(2));
  // The kernel's descriptor starts at the model field without the line's leading blank, so it is
  // twelve columns rather than thirteen.
  EXPECT_EQ(state.parameters.descriptor[1].text().substr(0, 12), "     tm.ans ");

  talvor::ModelDefinition model;
  talvor::ModelFileStamp stamp;
  ASSERT_TRUE(talvor::loadModelFile("tm.ans", model, stamp, console));
  EXPECT_EQ(model.freeEnergySpecies, 1);
  EXPECT_EQ(model.species, 2);
  EXPECT_EQ(model.elements, 1);
  // scaler 1 is read back as code 6.
  EXPECT_EQ(model.scalerCode, 6);
  // Entry 1 is P2, with coefficient 2 for element 1.
  EXPECT_EQ(model.entry[1].coefficient[1], 2.0f);
  EXPECT_EQ(model.entry[1].isomers, 1);
  EXPECT_EQ(model.entry[2].quantumYield[1], 1.0f);
}

}  // namespace
