// Runs on a folder given by path: the process's current folder is neither read nor changed, and
// two runs on two folders, one after the other, see only their own files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kernel/run/run_sequence.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

RecordingConsole runOn(const std::filesystem::path& folder) {
  RecordingConsole console;
  RunRequest request;
  request.folder = folder.string();
  RunSequence(console, request);
  return console;
}

bool emptyFolder(const std::filesystem::path& folder) {
  return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

// Each example run in its own folder as the current one, the way the console program runs.
std::string resultsAlone(const std::string& example) {
  TempDir dir;
  dir.copyExample(example, "nosim.tbl");
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  return dir.read("t.json");
}

TEST(RunFolder, TwoFoldersInTurnEachGiveTheirOwnResultsAndLeaveTheCurrentFolderAlone) {
  const std::string oneAlone = resultsAlone("dimer-titration");
  const std::string twoAlone = resultsAlone("two-titrations");
  ASSERT_NE(oneAlone, "");
  TempDir one;
  one.copyExample("dimer-titration", "nosim.tbl");
  TempDir two;
  two.copyExample("two-titrations", "nosim.tbl");
  TempDir elsewhere;
  const RecordingConsole first = runOn(one.path());
  const RecordingConsole second = runOn(two.path());
  EXPECT_TRUE(first.saw("Return from global KERNEL.")) << first.lines.back();
  EXPECT_TRUE(second.saw("Return from global KERNEL.")) << second.lines.back();
  EXPECT_EQ(one.read("t.json"), oneAlone);
  EXPECT_EQ(two.read("t.json"), twoAlone);
  EXPECT_TRUE(emptyFolder(elsewhere.path()));
  EXPECT_EQ(std::filesystem::current_path(), elsewhere.path());
}

// The second folder lacks the model file the first one read: the run must not take the first
// folder's model, nor a file of the same name in the current folder.
TEST(RunFolder, AFileMissingInTheSecondFolderIsMissingEvenWhenTheFirstHadIt) {
  TempDir one;
  one.copyExample("dimer-titration", "nosim.tbl");
  TempDir two;
  two.copyExample("dimer-titration", "nosim.tbl");
  std::filesystem::remove(two.path() / "dimerm.ans");
  TempDir elsewhere;
  elsewhere.copyExample("dimer-titration", "nosim.tbl");

  ASSERT_TRUE(runOn(one.path()).saw("Return from global KERNEL."));
  const RecordingConsole second = runOn(two.path());
  EXPECT_TRUE(second.saw("Error in opening answer file"));
  EXPECT_FALSE(second.saw("Return from global KERNEL."));
  EXPECT_FALSE(std::filesystem::exists(two.path() / "t.json"));
  EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "t.json"));
}

}  // namespace
}  // namespace talvor
