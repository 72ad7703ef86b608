// The program installed deep in the file system: the kernel reads 90 characters of a data-file
// name, so its copy of the answer file must not carry the install path.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/kernel_runner.h"
#include "project/answer_file_loader.h"
#include "project/project_files.h"
#include "support/temp_dir.h"

using namespace talvorgui;

namespace {

namespace fs = std::filesystem;

class LongInstallPath : public ::testing::TestWithParam<const char*> {};

// Every example, loaded, saved and analysed by the kernel library in an application folder
// whose path is 150 characters long.
TEST_P(LongInstallPath, ExampleRunsFromAnApplicationFolderOf150Characters) {
  talvor::testing::TempDir dir;
  fs::path app = dir.path() / "programs";
  while (app.string().size() < 150) app /= "a folder of the installation";
  std::string cut = app.string().substr(0, 150);
  cut.back() = 'x';  // a folder's name, not a separator or a blank, ends the path
  app = cut;
  ASSERT_EQ(app.string().size(), 150u);
  fs::create_directories(app / "temp");
  fs::copy_file(TALVOR_KERNEL_LIBRARY, app / "libtalvorg.so");
  for (const char* table : {"global.tbl", "sim.tbl", "nosim.tbl"})
    fs::copy_file(fs::path(TALVOR_EXAMPLES_DIR) / "settings" / table, app / table);

  const fs::path project = dir.path() / "user";
  fs::create_directories(project);
  for (const auto& entry : fs::directory_iterator(fs::path(TALVOR_EXAMPLES_DIR) / GetParam()))
    fs::copy_file(entry.path(), project / entry.path().filename());
  LoadedAnswerFile loaded;
  ASSERT_EQ(readAnswerProject(project / "t.ans", project, loaded).kind, LoadStatus::kLoaded);
  ProjectModel model = defaultProjectModel();
  MasterTableState table;
  applyLoadedProject(model, table, loaded);
  const SavePrompts prompts{[](const std::string& m) { ADD_FAILURE() << m; }, [](const std::string&) { return true; }};
  SaveRequest request{project / "t.ans", app, app, {}, true};
  request.lookupFolder = project;
  ASSERT_EQ(saveProjectFiles(model, table.table, request, prompts), SaveOutcome::kSaved);

  LibraryKernelRunner runner;
  const KernelFolders folders{app, app, app / "libtalvorg.so"};
  ASSERT_TRUE(runner.prepare(folders, false, staleRunFiles()));
  KernelCall call = ordinaryRunCall(0, 0.0);
  const KernelRunOutcome outcome = runner.run(folders, call);
  ASSERT_TRUE(outcome.done()) << outcome.message;
  EXPECT_EQ(outcome.errors, "");
  EXPECT_TRUE(fs::exists(app / "t.res"));
}

INSTANTIATE_TEST_SUITE_P(ProjectFiles, LongInstallPath,
                         ::testing::Values("dimer-titration", "denaturation", "two-titrations"), [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
