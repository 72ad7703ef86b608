// The settings table: columns, echo lines, and every way a table can be faulty.

#include "kernel/base/kernel_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// std::getline drops each '\n', so joined() alone decides the line ends. A file that cannot be
// opened yields an empty vector.
std::vector<std::string> exampleLines() {
  std::ifstream in(std::string(TALVOR_SOURCE_DIR) + "/examples/settings/global.tbl");
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Appends `end` after every line, the last one included, so the text always ends with a line end.
std::string joined(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string text;
  for (const auto& l : lines) text += l + end;
  return text;
}

// Puts `value` into a line at 1-based column `column`.
void setColumn(std::string& line, int column, const std::string& value) {
  // Pads with blanks only when the line is too short. For example, a 5-character line given "T" at
  // column 9 grows to 9 characters (5 < 8 + 1), and the T lands at index 8.
  if (static_cast<int>(line.size()) < column - 1 + static_cast<int>(value.size()))
    line.resize(static_cast<size_t>(column - 1) + value.size(), ' ');
  line.replace(static_cast<size_t>(column - 1), value.size(), value);
}

// Every call writes into its own fresh TempDir, so each read sees a file holding only `text`.
bool read(const std::string& text, KernelSettings& settings, RecordingConsole& console) {
  TempDir dir;
  dir.write("global.tbl", text);
  return readSettings("global.tbl", settings, console);
}

TEST(Settings, ExampleTablesReadWithTheirSimulationSwitch) {
  // Only sim.tbl may come out with simulation on, and none of the three tables may echo lines.
  for (const char* name : {"global.tbl", "nosim.tbl", "sim.tbl"}) {
    std::ifstream in(std::string(TALVOR_SOURCE_DIR) + "/examples/settings/" + name);
    std::stringstream text;
    text << in.rdbuf();
    KernelSettings s;
    RecordingConsole console;
    ASSERT_TRUE(read(text.str(), s, console)) << name;
    EXPECT_EQ(s.performSimulation, std::string(name) == "sim.tbl") << name;
    EXPECT_TRUE(console.lines.empty()) << "debug echo is off";
    EXPECT_GT(s.initialFlamde, 0.0f);
    EXPECT_GT(s.maxIterations, 0);
    EXPECT_GT(s.derivativeEpsilon, 0.0f);
  }
}

TEST(Settings, DebugEchoPrintsNineLogicalAndFourteenParameterLinesInOrder) {
  auto lines = exampleLines();
  // Sets two logical switches to true, one in upper and one in lower case. With them the table
  // echoes 9 logical plus 14 parameter lines (23 in all), and performSimulation comes out true.
  setColumn(lines[7], 9, "T");
  setColumn(lines[9], 14, "t");  // lower case counts as true
  KernelSettings s;
  RecordingConsole console;
  // Joining with "\r\n" checks that a carriage return before each line end does not shift or spoil
  // the column reads.
  ASSERT_TRUE(read(joined(lines, "\r\n"), s, console));
  ASSERT_EQ(console.lines.size(), 23u);
  EXPECT_EQ(console.lines[0], " Perform Trace = F");
  EXPECT_EQ(console.lines[1], " Perform simulation = T");
  EXPECT_EQ(console.lines[8], " Fx. intensity weighting = T");
  EXPECT_EQ(console.lines[9].rfind(" Std.dev. in phase = ", 0), 0u);
  EXPECT_EQ(console.lines[22].rfind(" Time domain tolerance limits = ", 0), 0u);
  EXPECT_TRUE(s.performSimulation);
}

TEST(Settings, ValuesComeOnlyFromTheirColumns) {
  auto lines = exampleLines();
  // Numerical derivatives epsilon: columns 56-69.
  lines[24] = std::string(55, ' ') + "       1.0E-05";
  KernelSettings s;
  RecordingConsole console;
  ASSERT_TRUE(read(joined(lines), s, console));
  EXPECT_FLOAT_EQ(s.derivativeEpsilon, 1.0e-5f);

  // One column further right, the final '5' falls past column 69. The window then holds "1.0E-0",
  // an exponent of 0, giving 1.0.
  lines[24] = std::string(55, ' ') + "        1.0E-05";  // one column too far right: "1.0E-0"
  ASSERT_TRUE(read(joined(lines), s, console));
  EXPECT_FLOAT_EQ(s.derivativeEpsilon, 1.0f);

  // A field without a point takes its implied decimals, here 7, so 5 becomes 5 × 10^-7.
  lines[24] = std::string(55, ' ') + "             5";  // no point: seven implied decimals
  ASSERT_TRUE(read(joined(lines), s, console));
  EXPECT_FLOAT_EQ(s.derivativeEpsilon, 5.0e-7f);
}

TEST(Settings, FaultyLinesNameTheirSectionAndPosition) {
  struct Case {
    const char* name;
    int line;  // 0-based line of the file to spoil
    const char* replacement;
    const char* section;
    const char* position;
  } cases[] = {
      {"bad logical character", 10, "FORWARD DIFFERENCE DERIVATIVES  X", "Faulty file in LOGICAL section.",
       " Line # =  4"},
      {"second parameter unreadable", 19, "STD.DEV. IN MODULATION                     abc",
       "Faulty file PARAMETER section.", " Line # =  2"},
      {"integer with a point", 22, "MAXIMUM # OF ITERATIONS        5.0", "Faulty file PARAMETER section.",
       " Line # =  5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = exampleLines();
    lines[static_cast<size_t>(c.line)] = c.replacement;
    KernelSettings s;
    RecordingConsole console;
    EXPECT_FALSE(read(joined(lines), s, console));
    ASSERT_EQ(console.errors.size(), 5u);
    EXPECT_EQ(console.errors[0], " Error in reading GLOBAL.TBL file.");
    EXPECT_EQ(console.errors[1], std::string(" ") + c.section);
    EXPECT_EQ(console.errors[2], c.position);
    EXPECT_EQ(console.errors[4], " Error # 002 (terminating) ");
  }
}

TEST(Settings, FileEndingEarlyOrMissing) {
  auto lines = exampleLines();
  lines.resize(24);  // ends inside the PARAMETER section, before its seventh line
  KernelSettings s;
  RecordingConsole console;
  EXPECT_FALSE(read(joined(lines), s, console));
  EXPECT_TRUE(console.saw(" Line # =  7"));

  lines.resize(4);  // ends inside the header
  // A fresh console keeps the first read's errors from counting toward this one.
  RecordingConsole early;
  EXPECT_FALSE(read(joined(lines), s, early));
  EXPECT_FALSE(early.errors.empty());

  // No global.tbl is written here, so the read takes the missing-file path, error 001, not the 002
  // of a faulty table.
  TempDir dir;
  RecordingConsole missing;
  EXPECT_FALSE(readSettings("global.tbl", s, missing));
  EXPECT_EQ(missing.errors.back(), " Error # 001 (terminating)");
  EXPECT_TRUE(missing.saw("The file GLOBAL.TBL does not currently exist on this operating system."));
}

}  // namespace
}  // namespace talvor
