// Where a save finds the data files and what it leaves on disk: relative names belong to the
// answer file's folder, copies in temp never collide, the user's t.ans is the user's, a failed
// or refused save leaves the old files whole, and link patterns survive a load.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "files/project_fixture.h"
#include "project/answer_file_loader.h"
#include "project/answer_file_writer.h"
#include "project/project_files.h"
#include "support/temp_dir.h"

namespace talvorgui {
namespace {

namespace fs = std::filesystem;

struct Recorded {
  std::vector<std::string> messages;
  SavePrompts prompts() {
    return {[this](const std::string& m) { messages.push_back(m); }, [](const std::string&) { return true; }};
  }
};

ProjectFixture titrations(const std::vector<std::string>& files) {
  std::vector<ExperimentSpec> specs;
  for (const std::string& file : files) specs.push_back({kTitrationFirst, 0, file, {}});
  ProjectFixture f(1, 2, {1, 1}, specs);
  f.project.modelFileName = "projm.ans";
  for (int r = 1; r < f.table.table.rows; ++r)
    for (int k = 1; k <= static_cast<int>(files.size()); ++k) f.cell(r, 2 * k - 1) = "1.0000000E+00";
  return f;
}

std::string filenameLine(const std::vector<std::string>& lines, int experiment) {
  int seen = 0;
  for (const std::string& line : lines)
    if (line.rfind(" Filename:", 0) == 0 && ++seen == experiment) return line.substr(10);
  return {};
}

// A folder for the program (with its own bundled data/ and temp/) and one for the user's project.
struct Folders {
  talvor::testing::TempDir dir;
  fs::path app = dir.path() / "app";
  fs::path user = dir.path() / "my.project";
  Folders() {
    fs::create_directories(app / "temp");
    fs::create_directories(app / "data");
    fs::create_directories(user / "data");
  }
  SaveRequest request(const fs::path& answer, const fs::path& loaded = {}) const {
    SaveRequest r{answer, app, app, {}, false, loaded};
    return r;
  }
};

TEST(DataFileNames, ResolveAndCopyNamesTable) {
  EXPECT_EQ(resolveDataFile("/abs/a.dat", "/p", "/q"), fs::path("/abs/a.dat"));
  EXPECT_EQ(resolveDataFile("data/a.dat", "/p", ""), fs::path("/p/data/a.dat"));

  const std::vector<fs::path> sources{"/p/data/a.dat", "/q/a.dat", "/p/data/a.dat", "/r/A.DAT", "/p/b.dat"};
  EXPECT_EQ(tempCopyNames(sources), (std::vector<std::string>{"a.dat", "a_2.dat", "a.dat", "A_4.DAT", "b.dat"}));
}

// The program's own data/dimer.dat must not stand in for the project's file of that name.
TEST(DataFileNames, RelativeNameIsTheProjectsFileNeverTheApplicationFolders) {
  Folders f;
  f.dir.write("app/data/dimer.dat", "1 99 1\n");
  f.dir.write("my.project/data/dimer.dat", "0.5 1.05 0.01\n1 1.12 0.01\n");
  fs::current_path(f.app);  // where the program runs
  ProjectFixture p = titrations({"data/dimer.dat"});
  Recorded said;
  ASSERT_EQ(saveProjectFiles(p.project, p.table.table, f.request(f.user / "proj.ans"), said.prompts()),
            SaveOutcome::kSaved)
      << ::testing::PrintToString(said.messages);
  EXPECT_EQ(f.dir.read("app/temp/dimer.dat"), f.dir.read("my.project/data/dimer.dat"));
  std::vector<std::string> user, kernel;
  ASSERT_TRUE(readTextLines(f.user / "proj.ans", user));
  ASSERT_TRUE(readTextLines(f.app / "t.ans", kernel));
  EXPECT_EQ(filenameLine(user, 1), "data/dimer.dat");  // relative stays relative
  EXPECT_EQ(filenameLine(kernel, 1), "temp/dimer.dat");  // relative to the folder the kernel runs in
}

// A project whose data sit in a folder named temp, saved in the application folder itself:
// the copy would be the file itself and must not destroy it.
TEST(DataFileNames, ProjectsOwnTempFolderIsNotCopiedOntoItself) {
  Folders f;
  f.dir.write("app/temp/x.dat", "0.5 1.05 0.01\n");
  ProjectFixture p = titrations({"temp/x.dat"});
  Recorded said;
  ASSERT_EQ(saveProjectFiles(p.project, p.table.table, f.request(f.app / "x.ans"), said.prompts()),
            SaveOutcome::kSaved);
  EXPECT_EQ(f.dir.read("app/temp/x.dat"), "0.5 1.05 0.01\n");
}

TEST(DataFileNames, SameNamedFilesFromTwoFoldersGetTheirOwnCopies) {
  Folders f;
  fs::create_directories(f.user / "b");
  f.dir.write("my.project/data/run.dat", "1 1 1\n");
  f.dir.write("my.project/b/run.dat", "2 2 2\n");
  ProjectFixture p = titrations({"data/run.dat", "b/run.dat"});
  Recorded said;
  ASSERT_EQ(saveProjectFiles(p.project, p.table.table, f.request(f.user / "two.ans"), said.prompts()),
            SaveOutcome::kSaved);
  std::vector<std::string> kernel;
  ASSERT_TRUE(readTextLines(f.app / "t.ans", kernel));
  EXPECT_EQ(f.dir.read("app/" + filenameLine(kernel, 1)), "1 1 1\n");
  EXPECT_EQ(f.dir.read("app/" + filenameLine(kernel, 2)), "2 2 2\n");
  EXPECT_NE(filenameLine(kernel, 1), filenameLine(kernel, 2));
}

// A project loaded from one folder and saved into another still names its data: a relative
// name that no longer reaches the file from the new folder becomes the file's full path.
TEST(DataFileNames, ProjectSavedElsewhereNamesItsDataByFullPath) {
  Folders f;
  fs::create_directories(f.dir.path() / "elsewhere");
  f.dir.write("my.project/data/dimer.dat", "0.5 1.05 0.01\n");
  ProjectFixture p = titrations({"data/dimer.dat"});
  Recorded said;
  ASSERT_EQ(saveProjectFiles(p.project, p.table.table, f.request(f.dir.path() / "elsewhere" / "moved.ans", f.user),
                             said.prompts()),
            SaveOutcome::kSaved);
  std::vector<std::string> user;
  ASSERT_TRUE(readTextLines(f.dir.path() / "elsewhere" / "moved.ans", user));
  EXPECT_EQ(filenameLine(user, 1), (f.user / "data" / "dimer.dat").string());
  // The project now names what its file names, so saving it again from its new folder (where
  // later saves look for relative names) still finds the data.
  EXPECT_EQ(p.project.experiments[0].file.text, (f.user / "data" / "dimer.dat").string());
  const fs::path again = f.dir.path() / "elsewhere" / "moved.ans";
  ASSERT_EQ(saveProjectFiles(p.project, p.table.table, f.request(again, again.parent_path()), said.prompts()),
            SaveOutcome::kSaved)
      << (said.messages.empty() ? "" : said.messages.back());
}

// Only the application folder's own t.ans is the kernel's copy; an example's t.ans elsewhere is
// written with the user's model file and data names.
TEST(DataFileNames, UsersTAnsIsTheUsersFile) {
  Folders f;
  f.dir.write("my.project/dimer.dat", "0.5 1.05 0.01\n");
  ProjectFixture p = titrations({"dimer.dat"});
  Recorded said;
  SaveRequest request = f.request(f.user / "t.ans");
  request.calc = true;
  ASSERT_EQ(saveProjectFiles(p.project, p.table.table, request, said.prompts()), SaveOutcome::kSaved);
  std::vector<std::string> user;
  ASSERT_TRUE(readTextLines(f.user / "t.ans", user));
  EXPECT_EQ(filenameLine(user, 1), "dimer.dat");
  EXPECT_EQ(user[4].substr(0, 13), "   projm.ans ");
  EXPECT_TRUE(isKernelCopy(f.app / "t.ans", f.app));
  EXPECT_FALSE(isKernelCopy(f.user / "t.ans", f.app));
}

// Checks that stop a save name the real cause and leave every file as it was.
TEST(SaveFailures, NameTheCauseAndLeaveNoTrace) {
  struct Case {
    const char* name;
    std::function<void(Folders&, ProjectFixture&, SaveRequest&)> spoil;
    const char* messageStart;
  };
  const std::vector<Case> cases{
      {"missing data file",
       [](Folders&, ProjectFixture& p, SaveRequest&) { p.project.experiments[0].file.text = "gone.dat"; }, "File: "},
      {"no temp folder", [](Folders& f, ProjectFixture&, SaveRequest&) { fs::remove_all(f.app / "temp"); },
       "The folder "},
      {"comma in a box",
       [](Folders&, ProjectFixture& p, SaveRequest&) {
         p.project.experiments[0].conditions[kTemperatureCondition].text = "4,5";
       },
       "Experiment-2 page, Expt. #1, box temperature: \"4,5\" is not taken as a number"},
      {"answer folder missing",
       [](Folders& f, ProjectFixture&, SaveRequest& r) { r.answerFile = f.user / "nowhere" / "a.ans"; }, "The folder "},
  };
  for (const Case& c : cases) {
    Folders f;
    f.dir.write("my.project/a.dat", "0.5 1.05 0.01\n");
    f.dir.write("my.project/a.ans", "the old answer file\r\n");
    f.dir.write("app/t.ans", "the old kernel copy\r\n");
    ProjectFixture p = titrations({"a.dat"});
    p.project.experiments[0].conditions[kTemperatureCondition].text = "291";
    SaveRequest request = f.request(f.user / "a.ans");
    c.spoil(f, p, request);
    Recorded said;
    EXPECT_EQ(saveProjectFiles(p.project, p.table.table, request, said.prompts()), SaveOutcome::kStopped) << c.name;
    ASSERT_EQ(said.messages.size(), 1u) << c.name;
    EXPECT_EQ(said.messages[0].rfind(c.messageStart, 0), 0u) << c.name << ": " << said.messages[0];
    EXPECT_EQ(f.dir.read("my.project/a.ans"), "the old answer file\r\n") << c.name;
    EXPECT_EQ(f.dir.read("app/t.ans"), "the old kernel copy\r\n") << c.name;
  }
}

TEST(SaveFiles, RewriteKeepsABackupAndReplacesTheFileWhole) {
  Folders f;
  f.dir.write("my.project/a.dat", "0.5 1.05 0.01\n");
  f.dir.write("my.project/a.ans", "the old answer file\r\n");
  ProjectFixture p = titrations({"a.dat"});
  SaveRequest request = f.request(f.user / "a.ans");
  request.calc = true;
  request.keepBackup = true;
  Recorded said;
  ASSERT_EQ(saveProjectFiles(p.project, p.table.table, request, said.prompts()), SaveOutcome::kSaved);
  EXPECT_EQ(f.dir.read("my.project/a.ans.bak"), "the old answer file\r\n");
  EXPECT_EQ(f.dir.read("my.project/a.ans").rfind(" Total number of experiments = 1\r\n", 0), 0u);
  for (const auto& entry : fs::directory_iterator(f.user))
    EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos) << entry.path();

  // A target that cannot be replaced (a folder of that name) fails and leaves no partial file.
  fs::create_directories(f.user / "folder.ans" / "inside");
  EXPECT_FALSE(writeTextLines(f.user / "folder.ans", {"x"}));
  EXPECT_FALSE(fs::exists(f.user / ".folder.ans.saving"));
}

// The two-state solver follows no xfrac species or site: 00 there saves (the denaturation
// example); the equilibrium solver still refuses it.
TEST(SaveFiles, XfracZeroIsRefusedOnlyWhereItIsUsed) {
  for (int solver : {0, 1}) {
    Folders f;
    f.dir.write("my.project/d.dat", "0 1 0.1\n1 2 0.1\n");
    ProjectFixture p(1, 2, {1, 1}, {{kFolding, 3, "d.dat", {"5", "0", "0", "0", "0", "298.15", "00", "00"}}});
    p.project.solver = solver;
    Recorded said;
    const SaveOutcome outcome = saveProjectFiles(p.project, p.table.table, f.request(f.user / "d.ans"), said.prompts());
    EXPECT_EQ(outcome, solver == 1 ? SaveOutcome::kSaved : SaveOutcome::kStopped)
        << ::testing::PrintToString(said.messages);
  }
}

// Load then save gives the same sharing: the logic numbers of the file come back. Patterns
// are lists of numbers ("1,12" never means 2).
TEST(LinkPatterns, LoadThenSaveKeepsTheLogicNumbers) {
  struct Case {
    const char* name;
    std::vector<std::string> links;  // row 1 and row 3 (first signal) patterns
    std::string expectedRow1;
    bool lost;
  };
  const std::vector<Case> cases{
      {"full", {"1,2,3", "1,2,3"}, "     1,2,3", false},
      {"partial", {"1,2", "2,3"}, "       1,2", false},
      {"none", {"", ""}, "", false},
  };
  for (const Case& c : cases) {
    talvor::testing::TempDir dir;
    ProjectFixture f = titrations({"a.dat", "b.dat", "c.dat"});
    f.link(1) = c.links[0];
    f.link(3) = c.links[1];
    LogicNumberTable written;
    const std::vector<std::string> first = answerFileLines(f.project, f.table.table, {"projm.ans", {}}, written);
    ASSERT_TRUE(writeTextLines(dir.path() / "p.ans", first));
    ASSERT_TRUE(writeTextLines(dir.path() / "projm.ans", modelFileLines(f.project)));
    LoadedAnswerFile loaded;
    ASSERT_EQ(readAnswerProject(dir.path() / "p.ans", dir.path(), loaded).kind, LoadStatus::kLoaded);
    ProjectModel project = defaultProjectModel();
    MasterTableState table;
    EXPECT_TRUE(applyLoadedProject(project, table, loaded).empty()) << c.name;
    EXPECT_EQ(loaded.linkPatternsLost, c.lost) << c.name;
    EXPECT_EQ(table.table.text(1, table.table.cols - 1), c.expectedRow1) << c.name;
    LogicNumberTable again;
    EXPECT_EQ(answerFileLines(project, table.table, {"projm.ans", {}}, again), first) << c.name;
  }
}

// Two separate sharing groups in one row cannot be one pattern: the load says so and marks the
// project, so that Run after load leaves the file alone.
TEST(LinkPatterns, TwoGroupsInOneRowAreReported) {
  talvor::testing::TempDir dir;
  ProjectFixture f = titrations({"a.dat", "b.dat", "c.dat", "d.dat"});
  LogicNumberTable written;
  std::vector<std::string> lines = answerFileLines(f.project, f.table.table, {"projm.ans", {}}, written);
  // deltaG of experiments 1,2 share one number, 3,4 another.
  const auto setLogic = [&](int experiment, int number) {
    int block = 0;
    for (std::string& line : lines) {
      if (line.rfind(" Data type", 0) == 0) ++block;
      if (block == experiment && line.find("deltaG") != std::string::npos) {
        const std::string n = (number < 10 ? "0" : "") + std::to_string(number);
        line.replace(36, 2, n);
        line.replace(40, 2, n);
      }
    }
  };
  setLogic(2, written.at(1, 1));
  setLogic(4, written.at(3, 1));
  ASSERT_TRUE(writeTextLines(dir.path() / "p.ans", lines));
  ASSERT_TRUE(writeTextLines(dir.path() / "projm.ans", modelFileLines(f.project)));
  LoadedAnswerFile loaded;
  ASSERT_EQ(readAnswerProject(dir.path() / "p.ans", dir.path(), loaded).kind, LoadStatus::kLoaded);
  ProjectModel project = defaultProjectModel();
  MasterTableState table;
  const std::vector<std::string> messages = applyLoadedProject(project, table, loaded);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Row 1 (", 0), 0u) << messages[0];
  EXPECT_TRUE(loaded.linkPatternsLost);
}

TEST(LinkPatterns, ListsAreNumbersNotDigits) {
  std::vector<std::string> files;
  for (int k = 1; k <= 12; ++k) files.push_back("e" + std::to_string(k) + ".dat");
  ProjectFixture f = titrations(files);
  f.link(1) = "1,12";
  LogicNumberTable logic;
  answerFileLines(f.project, f.table.table, {"projm.ans", {}}, logic);
  EXPECT_EQ(logic.at(12, 1), logic.at(1, 1));
  EXPECT_NE(logic.at(2, 1), logic.at(1, 1));
}

}  // namespace
}  // namespace talvorgui
