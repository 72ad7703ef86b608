// Whole runs of the kernel in a scratch folder: the batch list, the fatal ends, and the result
// files read back by the columns the desktop program uses.

#include "kernel/run/run_sequence.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "kernel/base/fixed_format.h"
#include "kernel/model/answer_file_reader.h"
#include "kernel/run/result_files.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// The examples live in the source tree, reached through the TALVOR_SOURCE_DIR build definition, so
// the tests find them wherever they are run from.
const std::string kExamples = std::string(TALVOR_SOURCE_DIR) + "/examples/";

// A file that cannot be opened gives an empty vector, since the stream fails on the first getline.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Settings with the given switches set in their columns (line index within the file, column).
std::string settings(std::vector<std::pair<int, int>> trueSwitches) {
  // Line indexes are 0-based and columns 1-based, with no bounds check: kAutomatic {12, 40} writes
  // 'T' at character 39 of the thirteenth line of nosim.tbl.
  auto lines = linesOf(kExamples + "settings/nosim.tbl");
  for (auto [line, column] : trueSwitches) lines[static_cast<size_t>(line)][static_cast<size_t>(column - 1)] = 'T';
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}
// These are the switch positions, as (line index, column), that the tests set. kAutomatic alone
// puts the run into the batch mode that reads batch.glb, and kSimulation set with it turns that
// mode off again.
const std::pair<int, int> kSimulation{9, 14};
const std::pair<int, int> kAutomatic{12, 40};

int count(const RecordingConsole& console, const std::string& text) {
  int n = 0;
  // Counts the lines that contain the text at least once, not its occurrences.
  for (const auto& l : console.lines) n += l.find(text) != std::string::npos ? 1 : 0;
  return n;
}

// Lenient number at a 1-based column window, as the desktop program reads result files.
float numberAt(const std::string& line, int first, int last) {
  // strtof reads a leading number and gives 0 for a blank or non-numeric field, so a missing value
  // reads as 0 instead of failing.
  const std::string field = columns(line, first, last);
  return std::strtof(field.c_str(), nullptr);
}

TEST(RunSequence, BatchListRunsEveryAnswerFileInOrder) {
  TempDir dir;
  dir.copyExample("dimer-titration");
  // Three copies of t.ans become three batch entries. batch.glb mixes CRLF and LF line ends and
  // has a trailing comment after one name, yet each line still names exactly one file.
  for (const char* name : {"a.ans", "b.ans", "c.ans"})
    std::filesystem::copy_file(dir.path() / "t.ans", dir.path() / name);
  dir.write("global.tbl", settings({kAutomatic}));
  dir.write("batch.glb", "a.ans\r\nb.ans\nc.ans                                   and a comment past column 30\n");
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  // The first line containing "Batch run #" is the completion of run 1, so no other line with that
  // text comes before it.
  EXPECT_EQ(console.indexOf("Batch run #  1 completed."), console.indexOf("Batch run #"));
  EXPECT_EQ(count(console, "Batch run #"), 3);
  EXPECT_TRUE(console.saw("Batch run #  3 completed."));
  EXPECT_FALSE(console.saw("Perform confidence interval analysis"));
  EXPECT_EQ(console.lines.back(), " Return from global KERNEL. You can close this window now");
  const auto report = linesOf(dir.path() / "batch.rpt");
  ASSERT_EQ(report.size(), 3u);
  // Report lines put the answer file name at column 32 (index 31) and end with "= " at column 64,
  // where the value follows.
  EXPECT_EQ(report[0].substr(0, 64), " Global chisquare answer file: a.ans                          = ");
  EXPECT_EQ(report[2].substr(31, 5), "c.ans");
  // Each entry's results take the name of its own answer file: b.ans gives b.res.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "b.res"));
}

// A misspelt name and a trailing blank line cost nothing but their own entry: the misspelt file
// is reported missing and not created, the blank line names nothing, the batch ends as usual.
TEST(RunSequence, BatchSkipsMissingAnswerFilesAndBlankLines) {
  TempDir dir;
  dir.copyExample("dimer-titration");
  for (const char* name : {"a.ans", "c.ans"}) std::filesystem::copy_file(dir.path() / "t.ans", dir.path() / name);
  dir.write("global.tbl", settings({kAutomatic}));
  // There are five entries: two real ones, one misspelt name, an empty line and a line of blanks;
  // only the first three produce report lines.
  dir.write("batch.glb", "a.ans\r\nmisspelt.ans\r\n\r\nc.ans\r\n   \r\n");
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  EXPECT_TRUE(console.saw("Batch run #  1 completed."));
  EXPECT_TRUE(console.saw("Batch run #  3 completed."));
  // The misspelt name is the only error raised; the two blank entries raise none.
  EXPECT_EQ(console.errors, std::vector<std::string>{" Answer file misspelt.ans of BATCH.GLB does not exist: skipped."});
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "misspelt.ans"));
  EXPECT_EQ(console.lines.back(), " Return from global KERNEL. You can close this window now");
  const auto report = linesOf(dir.path() / "batch.rpt");
  ASSERT_EQ(report.size(), 3u);
  EXPECT_EQ(report[0].substr(31, 5), "a.ans");
  EXPECT_EQ(report[1], " Missing answer file:          misspelt.ans                  ");
  EXPECT_EQ(report[2].substr(31, 5), "c.ans");
}

// A batch name in another folder: its results go beside it under its own name, while its data
// and model files are still found in the current folder.
TEST(RunSequence, BatchAnswerFileInTheParentFolder) {
  TempDir dir;
  dir.copyExample("dimer-titration");
  std::filesystem::create_directory(dir.path() / "run.1");
  for (const char* name : {"dimer.dat", "dimerm.ans"})
    std::filesystem::rename(dir.path() / name, dir.path() / "run.1" / name);
  std::filesystem::rename(dir.path() / "t.ans", dir.path() / "a.ans");
  dir.write("run.1/global.tbl", settings({kAutomatic}));
  dir.write("run.1/batch.glb", "../a.ans\n");
  // The run starts from run.1, which now holds the data, model, settings and batch list, while
  // a.ans lies one folder up.
  std::filesystem::current_path(dir.path() / "run.1");
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  // Restored before the checks, so nothing after this runs with run.1 as the current folder.
  std::filesystem::current_path(dir.path());
  EXPECT_TRUE(console.saw("Batch run #  1 completed.")) << console.lines.back();
  for (const char* name : {"a.res", "a.tmp", "a.dis"}) EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
  // The rewritten a.ans has as many lines as the example it was copied from.
  EXPECT_EQ(linesOf(dir.path() / "a.ans").size(), linesOf(kExamples + "dimer-titration/t.ans").size());
  // No result file lands in the current folder: the .res file is written only beside a.ans.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "run.1"))
    EXPECT_EQ(entry.path().filename().string().find(".res"), std::string::npos) << entry.path();
}

TEST(RunSequence, BatchListFaults) {
  struct Case {
    const char* name;
    std::string batch;  // empty: no batch.glb at all
    const char* message;
  } cases[] = {
      {"absent", "", "Program running in BATCH mode but no filenames specified in BATCH.GLB file."},
      {"too long", std::string(26 * 6, 'x'), "names are allowed."},
  };
  // The second case's batch text becomes 26 names, f0.ans to f25.ans, which the run refuses as too
  // many.
  cases[1].batch.clear();
  for (int i = 0; i < 26; ++i) cases[1].batch += "f" + std::to_string(i) + ".ans\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("global.tbl", settings({kAutomatic}));
    if (!c.batch.empty()) dir.write("batch.glb", c.batch);
    RecordingConsole console;
    RunSequence(console, RunRequest{});
    EXPECT_TRUE(console.saw(c.message));
    // batch.glb exists afterwards in both cases, so the run writes one when it is absent.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "batch.glb"));
    EXPECT_FALSE(console.saw("Return from global KERNEL"));
  }
}

TEST(RunSequence, SimulationSwitchesBatchModeOff) {
  TempDir dir;
  // With simulation on as well, the run uses t.ans directly and creates no batch.glb; an empty
  // t.ans is enough to reach that message.
  dir.write("global.tbl", settings({kSimulation, kAutomatic}));
  dir.write("t.ans", "");
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  EXPECT_TRUE(console.saw("Answer file to be used: t.ans"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "batch.glb"));
}

// With no global.tbl at all, the run ends with error 001 as its last line and makes no pause.
TEST(RunSequence, MissingSettingsEndTheRunAtOnce) {
  TempDir dir;
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  EXPECT_EQ(console.lines.back(), " Error # 001 (terminating)");
  EXPECT_EQ(console.pauses, 0);
}

TEST(RunSequence, UnreadableAnswerFileEndsWithTheFatalMessageAndAPause) {
  TempDir dir;
  dir.write("global.tbl", settings({}));
  // The answer file names a data file that does not exist, so reading it fails before any fit.
  dir.write("t.ans", " Total number of experiments = 1\n Data type:TIMEGS\n Filename:missing.dat\n");
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  EXPECT_TRUE(console.saw("Fatal error reading answer file..."));
  EXPECT_GE(console.pauses, 1);
  EXPECT_FALSE(console.saw("Return from global KERNEL"));
}

// A relative data path of 81 to 90 characters is written back whole, so the rewritten answer
// file fits again.
TEST(RunSequence, LongDataPathIsFittedAgainAfterTheRewrite) {
  TempDir dir;
  dir.copyExample("dimer-titration");
  // The path is 26 characters of folder name plus 49 x, then /dimer.dat: 26 + 49 + 10 = 85.
  const std::string folder = "measurements of the dimer/" + std::string(49, 'x');
  const std::string path = folder + "/dimer.dat";
  ASSERT_EQ(path.size(), 85u);
  std::filesystem::create_directories(dir.path() / folder);
  std::filesystem::rename(dir.path() / "dimer.dat", dir.path() / path);
  std::string answer = dir.read("t.ans");
  answer.replace(answer.find("dimer.dat"), 9, path);
  dir.write("t.ans", answer);
  dir.write("global.tbl", settings({}));
  // The second run reads the answer file the first run rewrote, so the rewritten Filename line
  // must parse as the original did.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    RecordingConsole console;
    // The answer f declines the confidence interval analysis.
    console.input = {"f"};
    RunSequence(console, RunRequest{});
    EXPECT_TRUE(console.errors.empty()) << console.errors.front();
    EXPECT_TRUE(console.saw("ANALYSIS COMPLETE"));
    EXPECT_TRUE(console.saw("Return from global KERNEL. You can close this window now"));
    // The 85-character path is followed by five blanks, so the name field after " Filename:" is
    // padded to 90 characters.
    EXPECT_NE(dir.read("t.ans").find(" Filename:" + path + "     \n"), std::string::npos) << dir.read("t.ans");
  }
}

TEST(RunSequence, ConfidencePromptRepeatsOnAnInvalidAnswer) {
  TempDir dir;
  dir.copyExample("dimer-titration");
  dir.write("global.tbl", settings({}));
  RecordingConsole console;
  // The invalid x is refused and the prompt is shown again; then f is taken.
  console.input = {"x", "f"};
  RunSequence(console, RunRequest{});
  EXPECT_EQ(count(console, "Perform confidence interval analysis (t/f)?"), 2);
  EXPECT_TRUE(console.saw("Return from global KERNEL. You can close this window now"));
}

TEST(ResultFiles, IntensityWeightingOffAddsItsLine) {
  TempDir dir;
  dir.copyExample("dimer-titration");
  std::string table = settings({});
  // This is the offset of the seventeenth line (index 16), found by stepping past 16 newlines.
  const size_t line16 = [&] {
    size_t at = 0;
    for (int i = 0; i < 16; ++i) at = table.find('\n', at) + 1;
    return at;
  }();
  table[line16 + 66] = 'F';  // "Fx. intensity weighting", column 67
  dir.write("global.tbl", table);
  RecordingConsole console;
  console.input = {"f"};
  RunSequence(console, RunRequest{});
  // With intensity weighting turned off the result file ends with this sentence; the last test
  // checks that it is absent when weighting is left on.
  EXPECT_EQ(linesOf(dir.path() / "t.res").back(), " sas represent fractional intensities.");
}

TEST(ResultFiles, GraphicsIndexFileThatCannotBeCreatedEndsTheRun) {
  TempDir dir;
  dir.copyExample("dimer-titration");
  dir.write("global.tbl", settings({}));
  // A folder named t.dis makes creating the graphics index file fail.
  std::filesystem::create_directory(dir.path() / "t.dis");  // a folder where the file should go
  RecordingConsole console;
  console.input = {"f"};
  RunSequence(console, RunRequest{});
  EXPECT_TRUE(console.saw("Error in creating graphics index file t.dis."));
  EXPECT_FALSE(console.saw("Return from global KERNEL"));
  // The result and curve files belong with the graphics index file: none of them is written.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.res"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "t.tmp"));
}

TEST(ResultFiles, DerivedNames) {
  struct Case {
    const char* answer;
    const char* expected;
    bool message;
  } cases[] = {{"t.ans", "t.res", false},       {"data.answer", "data.res", false},
               {"run1", "run1.res", true},      {"a.b.c", "a.res", false},
               {"../a.ans", "../a.res", false}, {"my.project/run1", "my.project/run1.res", true}};
  for (const auto& c : cases) {
    RecordingConsole console;
    // The extension is cut at the first dot of the last path component. So a.b.c gives a.res and
    // ../a.ans keeps its folder, while a name with no dot there, such as run1 or my.project/run1,
    // gets .res appended along with a message.
    EXPECT_EQ(DerivedFileName(c.answer, "res", console), c.expected);
    EXPECT_EQ(console.saw("No extension given in the filename."), c.message) << c.answer;
  }
}

// Two experiments of 10 and 12 points: the curve file has R = 12 lines per experiment, the
// first one ending with two filler lines; a point with y = 0 gets residual 0.
TEST(ResultFiles, ReadBackByTheDesktopColumns) {
  TempDir dir;
  dir.copyExample("two-titrations");
  dir.write("global.tbl", settings({}));
  auto first = linesOf(dir.path() / "binding1.dat");
  auto second = linesOf(dir.path() / "binding2.dat");
  std::string one, two;
  // Keeping the first 10 and 12 lines gives the two experiments 10 and 12 points.
  for (int i = 0; i < 10; ++i) one += first[static_cast<size_t>(i)] + "\n";
  for (int i = 0; i < 12; ++i) two += second[static_cast<size_t>(i)] + "\n";
  // Replaces the text between the first and second blank of the first line, the y value of point
  // 1, with 0. This relies on the line starting with x followed by one blank.
  two.replace(two.find(' ') + 1, two.find(' ', two.find(' ') + 1) - two.find(' ') - 1, "0");  // y of point 1 = 0
  dir.write("binding1.dat", one);
  dir.write("binding2.dat", two);
  RecordingConsole console;
  console.input = {"f"};
  RunSequence(console, RunRequest{});
  ASSERT_TRUE(console.saw("Return from global KERNEL"));

  const auto res = linesOf(dir.path() / "t.res");
  ASSERT_GE(res.size(), 20u);
  EXPECT_EQ(res[0].rfind(" Number of iterations = ", 0), 0u);
  EXPECT_GT(numberAt(res[1], 19, 35), 0.0f);
  EXPECT_EQ(numberAt(res[7], 29, 48), 20.0f - 1.0f + 2.0f - 4.0f + 1.0f);  // (9 + 11) + 2 fixed - 4
  EXPECT_EQ(numberAt(res[8], 40, 59), 4.0f);
  EXPECT_EQ(numberAt(res[9], 36, 55), 2.0f);
  EXPECT_NEAR(numberAt(res[13], 38, 57), 7.0f, 0.2f);  // deltaG of experiment 1
  EXPECT_NE(res[15].find("fix"), std::string::npos);
  EXPECT_EQ(columns(res[5], 24, 38).substr(2, 1), "/");

  const auto tmp = linesOf(dir.path() / "t.tmp");
  // Columns 66..70 of the second line hold R = 12, the point count of the longer experiment.
  EXPECT_EQ(numberAt(tmp[1], 66, 70), 12.0f);
  // Lines 3-5 are the table head, then per experiment a separator and 12 lines.
  ASSERT_EQ(tmp.size(), 5u + 2u * 13u);
  EXPECT_NE(tmp[5].find("--------------Experiment   1 ------------"), std::string::npos);
  for (int i = 6; i < 16; ++i) EXPECT_EQ(tmp[static_cast<size_t>(i)].find('*'), std::string::npos) << i;
  EXPECT_EQ(tmp[16].substr(tmp[16].size() - 10), "**********");
  EXPECT_EQ(tmp[17].substr(tmp[17].size() - 10), "**********");
  // Index 18 is experiment 2's separator, so index 19 is its first point, the one whose y was set
  // to 0.
  const std::string zeroPoint = tmp[19];  // experiment 2, point 1
  EXPECT_EQ(numberAt(zeroPoint, 14, 25), 0.0f);
  EXPECT_EQ(numberAt(zeroPoint, 44, 55), 0.0f);
  const std::string point = tmp[20];
  // The residual at columns 44..55 equals y at 14..25 minus F at 28..39.
  EXPECT_NEAR(numberAt(point, 14, 25) - numberAt(point, 28, 39), numberAt(point, 44, 55),
              2e-5f);  // y and F carry 7 digits

  // Intensity weighting stays as in nosim.tbl here, so the fractional-intensities line is absent.
  EXPECT_NE(res.back(), " sas represent fractional intensities.");

  const auto dis = linesOf(dir.path() / "t.dis");
  // There is one line per experiment, and the second names experiment 2.
  ASSERT_EQ(dis.size(), 2u);
  EXPECT_EQ(dis[1], " Experiment # =   2");

  // The rewritten answer file reads back with the fitted values as initial values.
  KernelState state;
  RecordingConsole reread;
  // With no path given, readAnswerFile finds the t.ans the run has just rewritten.
  ASSERT_EQ(readAnswerFile(state, reread), ReadResult::kOk);
  EXPECT_EQ(state.experimentCount, 2);
  EXPECT_NEAR(state.parameters.value[1], numberAt(res[13], 38, 57), 1e-5f);
  // Parameter 3 keeps its fix marker through the rewrite.
  EXPECT_TRUE(state.parameters.descriptorHasFix(3));
}

}  // namespace
}  // namespace talvor
