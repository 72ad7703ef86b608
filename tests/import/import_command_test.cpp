// `talvor import` as a user runs it: what it prints, what it writes, and that it writes nothing
// when it refuses.

#include "console/import_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// The exit status of one run and what it wrote to each stream.
struct CommandRun {
  int status = 0;
  std::string out, err;
};

// The words are passed as argv unchanged, in order; the pointers point into `words`, which
// outlives the call.
CommandRun import(std::vector<std::string> words) {
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  std::ostringstream out, err;
  CommandRun run;
  run.status = talvor::runImportCommand(static_cast<int>(argv.size()), argv.data(), out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

const std::string kExamples = std::string(TALVOR_SOURCE_DIR) + "/examples/import/";

// The input name holds a blank; a first run writes out.dat, a second refuses and leaves the user's
// "mine" in place, and only --force replaces it.
TEST(ImportCommand, WritesOnceAndReplacesOnlyWithForce) {
  talvor::testing::TempDir folder;
  folder.write("in data.csv", "Conc (nM),F,SD\n100,1.5,0.01\n250,1.25,0.02\n");
  const std::vector<std::string> words{"in data.csv", "--sd", "col:3", "--x-unit", "nM",
                                       "--to",        "uM",   "--out", "out.dat"};
  const CommandRun first = import(words);
  ASSERT_EQ(first.status, 0) << first.err;
  // 100 nM and 250 nM become 0.1 uM and 0.25 uM; x, y and sd are written on one line per point,
  // separated by two blanks.
  EXPECT_EQ(folder.read("out.dat"), "0.10000000  1.5000000  0.010000000\n0.25000000  1.2500000  0.020000000\n");
  EXPECT_NE(first.out.find("delimiter: comma; header lines: 1"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("wrote out.dat: 2 points"), std::string::npos) << first.out;

  folder.write("out.dat", "mine\n");
  const CommandRun again = import(words);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("out.dat exists; add --force"), std::string::npos) << again.err;
  EXPECT_EQ(folder.read("out.dat"), "mine\n");

  std::vector<std::string> forced = words;
  forced.push_back("--force");
  EXPECT_EQ(import(forced).status, 0);
  EXPECT_NE(folder.read("out.dat"), "mine\n");
}

TEST(ImportCommand, RefusalNamesLineAndColumnAndWritesNothing) {
  talvor::testing::TempDir folder;
  folder.write("in.csv", "x;y\r\n0,5;1,25\r\n1,5;2,7x\r\n");
  const CommandRun run = import({"in.csv", "--sd", "2%", "--out", "out.dat"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("line 3, column 2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.dat"));
}

// "1,250" may be a decimal comma or a thousands separator; the run exits 1, asks for --decimal,
// and writes nothing.
TEST(ImportCommand, AmbiguousDecimalMarkAsksForTheChoice) {
  talvor::testing::TempDir folder;
  folder.write("in.csv", "x;y\n1,250;2,500\n");
  const CommandRun run = import({"in.csv", "--sd", "const:1", "--out", "out.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("--decimal comma or --decimal point"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.dat"));
}

// Command-line errors exit with 2, not the refusal status 1: --sd or --out missing, --out without
// a value, an sd "3" that is no sigma choice, and an unknown option.
TEST(ImportCommand, WrongCommandLineShowsTheUsage) {
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"in.csv"},
                                             {"in.csv", "--out"},
                                             {"in.csv", "--sd", "3", "--out", "o.dat"},
                                             {"in.csv", "--bogus", "--out", "o.dat"}}) {
    const CommandRun run = import(words);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Usage: talvor import"), std::string::npos) << run.err;
  }
}

// The plate example gives one file per series, named from the --out stem and the series name.
TEST(ImportCommand, PlateGivesOneFilePerSeries) {
  talvor::testing::TempDir folder;
  const CommandRun run =
      import({kExamples + "plate96.csv", "--map", kExamples + "plate96-map.csv", "--out", "plate.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"plate-P2.dat", "plate-P10.dat"}) {
    std::istringstream text(folder.read(name));
    int lines = 0;
    for (std::string line; std::getline(text, line);) ++lines;
    // Each series file must hold 12 lines.
    EXPECT_EQ(lines, 12) << name;  // twelve ligand concentrations, two wells each
  }
}

}  // namespace
