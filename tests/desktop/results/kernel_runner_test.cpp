// The one kernel runner against the real library: what it prepares, where it runs, and what it
// reports when the library cannot be loaded.

#include "core/kernel_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kernel_folder.h"

using namespace talvorgui;
namespace fs = std::filesystem;

namespace {

// Overwrites the file with the text; the default content matters only where a test checks whether
// the file exists.
void touch(const fs::path& path, const std::string& text = "old") { std::ofstream(path) << text; }

// Returns an empty string when the file is missing or empty.
std::string firstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

// Passing true makes prepare copy sim.tbl over global.tbl, as the first line of global.tbl shows;
// output.txt is not among the files staleRunFiles names, so it survives.
TEST(KernelRunner, PrepareChoosesTheSettingsTableAndRemovesOnlyTheStaleFiles) {
  KernelFolder folder;
  touch(folder.path() / "sim.tbl", "simulation table");
  for (const char* name : {"t.con", "t.res", "t.json", "t.lim", "output.txt"}) touch(folder.path() / name);
  LibraryKernelRunner runner;
  const KernelFolders folders{folder.path(), folder.path(), TALVORG_PATH};
  ASSERT_TRUE(runner.prepare(folders, true, staleRunFiles()));
  EXPECT_EQ(firstLine(folder.path() / "global.tbl"), "simulation table");
  EXPECT_FALSE(fs::exists(folder.path() / "t.con"));
  EXPECT_FALSE(fs::exists(folder.path() / "t.res"));
  EXPECT_FALSE(fs::exists(folder.path() / "t.json"));
  EXPECT_FALSE(fs::exists(folder.path() / "t.lim"));
  EXPECT_TRUE(fs::exists(folder.path() / "output.txt"));

  // Without the table nothing is copied and nothing deleted.
  fs::remove(folder.path() / "nosim.tbl");
  // With false the runner needs nosim.tbl, now removed; prepare fails and output.txt, though
  // listed for deletion, still exists, so the table is checked before anything is deleted.
  EXPECT_FALSE(runner.prepare(folders, false, {"output.txt"}));
  EXPECT_TRUE(fs::exists(folder.path() / "output.txt"));
}

TEST(KernelRunner, RunsInTheApplicationFolderAndPutsTheCurrentFolderBack) {
  KernelFolder folder;
  folder.addExample("two-titrations");
  const fs::path before = fs::current_path();
  // Canonical paths compare the real folders despite symbolic links; if the test already ran in
  // the kernel folder, the later current_path check would prove nothing.
  ASSERT_NE(fs::canonical(before), fs::canonical(folder.path()));
  LibraryKernelRunner runner;
  KernelCall call = ordinaryRunCall(0, 0.0);
  const KernelRunOutcome outcome = runner.run({folder.path(), folder.path(), TALVORG_PATH}, call);
  ASSERT_TRUE(outcome.done()) << outcome.message;
  EXPECT_EQ(outcome.errors, "");
  // The output must carry the fit's final chi-square line, which shows the library really fitted.
  EXPECT_NE(outcome.output.find("Final chisquare"), std::string::npos) << outcome.output;
  EXPECT_TRUE(fs::exists(folder.path() / "t.res"));
  EXPECT_EQ(fs::current_path(), before);
}

TEST(KernelRunner, KeepsTheLoadersOwnReason) {
  KernelFolder folder;
  LibraryKernelRunner runner;
  KernelCall call = ordinaryRunCall(0, 0.0);
  // The library path lies in a subfolder that was never created, so loading fails.
  const fs::path missing = folder.path() / "nowhere" / "libtalvorg.so";
  const KernelRunOutcome outcome = runner.run({folder.path(), folder.path(), missing}, call);
  EXPECT_EQ(outcome.status, KernelRunStatus::kNotLoaded);
  // dlopen names the file and says why.
  EXPECT_NE(outcome.message.find(missing.string()), std::string::npos) << outcome.message;
  // No error.txt means nothing ran in the folder once loading failed.
  EXPECT_FALSE(fs::exists(folder.path() / "error.txt"));
}

TEST(KernelRunner, AFolderThatTakesNoLogStillSaysWhy) {
  KernelFolder folder;
  folder.addExample("two-titrations");
  // Folders where the library's two text files should go: it can create neither.
  fs::create_directory(folder.path() / "output.txt");
  fs::create_directory(folder.path() / "error.txt");
  LibraryKernelRunner runner;
  KernelCall call = ordinaryRunCall(0, 0.0);
  const KernelRunOutcome outcome = runner.run({folder.path(), folder.path(), TALVORG_PATH}, call);
  EXPECT_EQ(outcome.status, KernelRunStatus::kLogMissing);
  EXPECT_NE(outcome.message.find("Error in creating output.txt and error.txt in "), std::string::npos)
      << outcome.message;
  // The run stops before fitting, so no result file appears.
  EXPECT_FALSE(fs::exists(folder.path() / "t.res"));
}
