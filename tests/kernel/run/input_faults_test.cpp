// Whole runs on a scratch copy of the dimer titration with one fault each: every fault gives its
// message, the run ends, and the user's files stay whole (result files of an earlier run
// included) unless the run is meant to write its results.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel/base/fixed_format.h"
#include "kernel/run/run_request.h"
#include "kernel/run/run_sequence.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

namespace fs = std::filesystem;
using testing::RecordingConsole;
using testing::TempDir;

// Runs the whole program on a scratch copy of the dimer titration, built from the example folder,
// a chosen settings file, earlier result files and per-case fixtures. The parameterized test
// snapshots the folder, feeds the case's answers and keys to a recording console, and runs
// RunSequence. It then checks the expected message, whether the completion report appears, that
// files outside the case's written list match the snapshot, and that no dot-named file is left. A
// second test runs in a forked child under a file-size limit, so that the write of the curve file
// fails.
const fs::path kExamples = fs::path(TALVOR_SOURCE_DIR) / "examples";
const fs::path kFixtures = fs::path(TALVOR_SOURCE_DIR) / "tests/kernel/run/fixtures/input-faults";

// Results of an earlier run, which a failed run must leave as they were.
const std::map<std::string, std::string> kEarlierResults = {
    {"t.tmp", "earlier curve file\n"}, {"t.res", "earlier result file\n"}, {"xval.res", "earlier species values\n"}};

// Cases in kCases are built by position, so field order matters; the defaulted trailing fields let
// a case stop after its message.
struct FaultCase {
  const char* name;
  const char* settings;                                       // examples/settings file copied to global.tbl
  std::vector<std::pair<const char*, const char*>> fixtures;  // fixture file -> project file it replaces
  const char* message;                                        // seen on some console line
  // Compared with EXPECT_EQ, so false means the completion report must not appear at all.
  bool completes = false;                                     // the analysis reaches its completion report
  // Files here are skipped by the unchanged-file check, and their new contents must not contain
  // "NaN".
  std::vector<std::string> written{};                         // files the run may (re)write: its results
  std::vector<std::string> input{};                           // operator answers
  std::vector<char> keys{};                                   // keys waiting on the keyboard
  std::function<void(const fs::path&)> prepare{};             // more set-up in the project folder
};

// Maps each regular file's name to its full contents, for the top level of the folder only;
// subfolders are skipped, so a folder made in place of a file appears in neither snapshot.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.is_regular_file()) files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
  return files;
}

// Fixtures are copied with overwrite_existing because they replace files already copied,
// global.tbl and the example inputs included; prepare runs last so it can still replace any of
// them.
void setUpProject(const TempDir& dir, const FaultCase& c) {
  for (const auto& entry : fs::directory_iterator(kExamples / "dimer-titration"))
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  fs::copy_file(kExamples / "settings" / c.settings, dir.path() / "global.tbl");
  for (const auto& [name, text] : kEarlierResults) dir.write(name, text);
  for (const auto& [fixture, target] : c.fixtures)
    fs::copy_file(kFixtures / fixture, dir.path() / target, fs::copy_options::overwrite_existing);
  if (c.prepare) c.prepare(dir.path());
}

// The file at the path is removed first so that a folder can take its name; ResultFileIsAFolder
// uses this on the t.res written as an earlier result.
void makeFolder(const fs::path& path) {
  fs::remove(path);
  fs::create_directory(path);
}

// When a case needs keys or prepare, it gives empty braces for every field before them.
// NoExperimentIsNotRewritten leaves t.ans out of written, so that file must come back byte for
// byte.
const FaultCase kCases[] = {
    {"NanInData", "nosim.tbl", {{"bad-nan-in-data.dat", "dimer.dat"}}, "line #  3: not a finite number: nan"},
    {"OverflowInData",
     "nosim.tbl",
     {{"bad-overflow-in-data.dat", "dimer.dat"}},
     "line #  5: not a finite number: 1e39"},
    {"InfiniteInitialValue",
     "nosim.tbl",
     {{"bad-inf-initial-value.ans", "t.ans"}},
     "line #  6: initial value is not a finite number: Inf"},
    {"NanGroundStateTemperature",
     "nosim.tbl",
     {{"bad-nan-grstate-temperature.ans", "t.ans"}},
     "line #  11: grstate field in columns 2..7 is not a finite number"},
    {"InfiniteGroundStateTotal",
     "nosim.tbl",
     {{"bad-inf-grstate-total.ans", "t.ans"}},
     "line #  10: grstate field in columns 20..30 is not a finite number"},
    {"OverflowIsomerCount",
     "nosim.tbl",
     {{"bad-overflow-isomer-count.ans", "dimerm.ans"}},
     "line 7: number of isomers in columns 41-45 is not a finite number"},
    {"HugeIsomerCount", "nosim.tbl", {{"bad-huge-isomer-count.ans", "dimerm.ans"}}, "is outside 0..10"},
    {"NanFlamde",
     "nosim.tbl",
     {{"bad-nan-flamde.tbl", "global.tbl"}},
     "GLOBAL.TBL line #  22, columns  34- 47 (Initial value of flamde): not a finite number"},
    {"StartValuesOverflowTheChiSquare",
     "nosim.tbl",
     {{"bad-start-values-overflow-model.ans", "t.ans"}},
     "Experiment #  1, point #  1: the chi-square is not a finite number at the current parameter values."},
    {"ZeroFlamdeWithABoundViolation",
     "nosim.tbl",
     {{"bad-zero-flamde.tbl", "global.tbl"}, {"signal-below-the-monomer.dat", "dimer.dat"}},
     "Every trial step violates a parameter bound and the damping factor flamde =  0.",
     true,
     {"t.tmp", "t.res", "t.ans"}},
    {"DuplicatedSettingsLine",
     "nosim.tbl",
     {{"bad-duplicated-settings-line.tbl", "global.tbl"}},
     "Warning: GLOBAL.TBL line #  24 (PARAMETER line #  6) does not hold its keyword SMALLEST",
     true,
     {"t.tmp", "t.res", "t.ans"}},
    {"NoExperimentIsNotRewritten",
     "nosim.tbl",
     {{"no-experiments.ans", "t.ans"}},
     "Batch run #  1 completed.",
     true,
     {"t.tmp", "t.res"}},
    {"ResultFileIsAFolder",
     "nosim.tbl",
     {},
     "Error in opening result file in auto-mode.",
     true,
     {},
     {},
     {},
     [](const fs::path& folder) { makeFolder(folder / "t.res"); }},
    {"BatchListIsAFolder",
     "nosim.tbl",
     {{"batch-mode.tbl", "global.tbl"}},
     "Error in opening BATCH.GLB file.",
     false,
     {},
     {},
     {},
     [](const fs::path& folder) { fs::create_directory(folder / "batch.glb"); }},
    {"SimulationWithoutASeed", "sim.tbl", {}, "Input error: no answer to", false, {}, {"t"}},
    {"SimulationWithAMistypedNoiseLevel",
     "sim.tbl",
     {},
     "Input error: the answer \"lots\"",
     false,
     {},
     {"t", "5", "lots"}},
    {"SimulationQuitByKey", "sim.tbl", {}, "Aborting GLOBAL KERNEL without saving results...", false, {}, {}, {'Q'}},
};

class InputFault : public ::testing::TestWithParam<FaultCase> {};

// Answers and keys are loaded before the run starts, so the run finds them already queued on the
// console.
TEST_P(InputFault, GivesItsMessageEndsAndLeavesTheFilesWhole) {
  const FaultCase& c = GetParam();
  TempDir dir;
  setUpProject(dir, c);
  const auto before = snapshot(dir);
  RecordingConsole console;
  console.input.assign(c.input.begin(), c.input.end());
  console.keys.assign(c.keys.begin(), c.keys.end());
  RunSequence(console, RunRequest{});

  // Every console line is joined into one text and printed with each failed expectation, so the
  // whole run shows in the report.
  std::string shown;
  for (const auto& l : console.lines) shown += l + "\n";
  EXPECT_TRUE(console.saw(c.message)) << shown;
  EXPECT_EQ(console.saw("ANALYSIS COMPLETE"), c.completes) << shown;

  const auto after = snapshot(dir);
  for (const auto& [name, text] : before) {
    // A file the case may write is exempt here, but it is still checked for "NaN" below.
    if (std::find(c.written.begin(), c.written.end(), name) != c.written.end()) continue;
    // ASSERT ends the test on the first missing file, so after.at below cannot throw.
    ASSERT_TRUE(after.count(name) == 1) << name << " is gone";
    EXPECT_EQ(after.at(name), text) << name << " changed";
  }
  for (const auto& [name, text] : after) {
    EXPECT_NE(name[0], '.') << "temporary file " << name << " left behind";
    // Earlier files that stayed as they were are not searched, since fixtures can hold non-finite
    // text on purpose; only new or rewritten files are checked.
    if (before.count(name) == 0 || std::find(c.written.begin(), c.written.end(), name) != c.written.end()) {
      EXPECT_EQ(text.find("NaN"), std::string::npos) << name;
    }
  }
}

// Each test is named after its case, so case names must be unique and usable in a test name.
INSTANTIATE_TEST_SUITE_P(WholeRuns, InputFault, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A file-size limit makes the curve file's write fail: the run says so with the error number and
// the file's name, and the earlier result, curve, graphics index and answer files stay whole
// together. The limit is set in a child process, so the test program
// keeps its own.
TEST(FileSizeLimit, FailedWriteIsReportedAndTheOldFilesStayWhole) {
  TempDir dir;
  // Reuses the first case's set-up (nosim.tbl and its bad data fixture), then copies the example's
  // dimer.dat back over that fixture so the run fails only on the write.
  setUpProject(dir, kCases[0]);
  fs::copy_file(kExamples / "dimer-titration" / "dimer.dat", dir.path() / "dimer.dat",
                fs::copy_options::overwrite_existing);
  // Taken before the fork, so the parent compares against the folder as the child found it.
  const auto before = snapshot(dir);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the child,
    // so the run can report it.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits are both 200 bytes.
    rlimit limit{200, 200};
    setrlimit(RLIMIT_FSIZE, &limit);
    RecordingConsole console;
    RunSequence(console, RunRequest{});
    // All four lines must appear; the error number checked is EFBIG.
    const bool reported = console.saw("Error on writing out graphics file. ") &&
                          console.saw(ListLine() << "Error #= " << EFBIG) &&
                          console.saw("Error in writing file t.tmp: File too large; the old file is left as it was.") &&
                          console.saw("Probably out of disk space.");
    // _exit leaves without running exit handlers or test-framework teardown in the child; the only
    // result the parent sees is the exit status.
    _exit(reported ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fails if the child ended by a signal, for example when the file-size signal was not ignored.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto after = snapshot(dir);
  // Unlike the parameterized test, no file is exempt here: each earlier file must be present and
  // unchanged.
  for (const auto& [name, text] : before) {
    ASSERT_EQ(after.count(name), 1u) << name;
    EXPECT_EQ(after.at(name), text) << name;
  }
  for (const auto& [name, text] : after) EXPECT_NE(name[0], '.') << "temporary file " << name << " left behind";
}

}  // namespace
}  // namespace talvor
