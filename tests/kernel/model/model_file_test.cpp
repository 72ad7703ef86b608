/*
 * Tests reading of model answer files. parseModelFile turns a text stream into a ModelDefinition
 * and reports each defect to the console. loadModelFile opens the named file and uses a
 * ModelFileStamp to skip parsing while the file's size and modification time stay the same. The
 * tests cover both line ends, the exact wording of each error, a model left unchanged after a
 * failed parse, and one console pause for each failed load.
 */
#include "kernel/model/model_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// Binary mode passes CR LF line ends to the parser unchanged, so the desktop layout is tested as
// written.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TALVOR_FIXTURE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string withoutCarriageReturns(std::string text) {
  // Removes every CR, so the same content also tests files that end their lines with LF alone.
  std::erase(text, '\r');
  return text;
}

// The fixture, written as the desktop program writes it (CR LF): PL (1:1), PL2 with two isomers,
// free P and free L, micromolar, speciation solver.
void expectTwoElementModel(const ModelDefinition& model) {
  EXPECT_EQ(model.freeEnergySpecies, 2);
  EXPECT_EQ(model.species, 4);
  EXPECT_EQ(model.elements, 2);
  EXPECT_EQ(model.scalerCode, 6);
  EXPECT_EQ(model.solver, "EQS  ");
  // Row 0 is unused padding because species and element indices start at 1. Each column holds the
  // coefficient of elements 1 to 3, and no species holds element 3.
  const float coefficients[5][3] = {{}, {1, 1, 0}, {1, 2, 0}, {1, 0, 0}, {0, 1, 0}};
  const int isomers[5] = {0, 1, 2, 1, 1};
  for (int i = 1; i <= 4; ++i) {
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(model.entry[i].coefficient[e], coefficients[i][e - 1]) << i << " " << e;
    EXPECT_EQ(model.entry[i].isomers, isomers[i]) << i;
  }
  EXPECT_EQ(model.entry[1].quantumYield[1], 1.0f);
  EXPECT_EQ(model.entry[2].quantumYield[1], 0.5f);
  EXPECT_EQ(model.entry[2].quantumYield[2], 0.0f);
  EXPECT_EQ(model.entry[4].quantumYield[1], 1.0f);
  // Element 1 occurs in PL, PL2 and P, giving 3. Element 2 occurs in PL, PL2 and L, giving 3.
  // Element 3 occurs in none, so only 2 elements count as present.
  EXPECT_EQ(model.speciesWithElement[1], 3);
  EXPECT_EQ(model.speciesWithElement[2], 3);
  EXPECT_EQ(model.speciesWithElement[3], 0);
  EXPECT_EQ(model.presentElements, 2);
}

TEST(ModelFile, ReadsDesktopLayoutWithEitherLineEnd) {
  const std::string crlf = fixture("model-two-element.ans");
  // Without this guard, losing the CRs from the fixture would make both passes of the loop test LF
  // alone.
  ASSERT_NE(crlf.find("\r\n"), std::string::npos);
  for (const std::string& text : {crlf, withoutCarriageReturns(crlf)}) {
    std::istringstream in(text);
    RecordingConsole console;
    ModelDefinition model;
    ASSERT_TRUE(parseModelFile(in, "tm.ans", model, console));
    EXPECT_TRUE(console.errors.empty());
    expectTwoElementModel(model);
  }
}

TEST(ModelFile, DefectsAreReportedWithFileLineAndField) {
  struct Case {
    const char* file;
    const char* message;
  };
  const Case cases[] = {
      {"model-missing-yield-line.ans", " Error reading model file tm.ans: line 21 is missing"},
      {"model-letters-in-coefficient.ans",
       " Error in model file tm.ans, line 8: coefficient of element 1 in columns 20-24 is not a number: \"0a.00\""},
      {"model-too-many-isomers.ans",
       " Error in model file tm.ans, line 7: number of isomers 11 of species 1 is outside 0..10"},
      {"model-isomer-count-beyond-integer-range.ans",
       " Error in model file tm.ans, line 7: number of isomers 0.1000000E+31 of species 1 is outside 0..10"},
      {"model-scaler-code-5.ans",
       " Error in model file tm.ans, line 4: concentration scaler in columns 38-39 is \"5 \"; it must be 3 (mM), 6 "
       "(uM) or 9 (nM)"},
      {"model-scaler-code-blank.ans",
       " Error in model file tm.ans, line 4: concentration scaler in columns 38-39 is \"  \"; it must be 3 (mM), 6 "
       "(uM) or 9 (nM)"},
  };
  for (const Case& c : cases) {
    std::istringstream in(fixture(c.file));
    RecordingConsole console;
    ModelDefinition model;
    // A marker set before parsing; if it is still 7 afterwards, the failed parse wrote nothing
    // into the model.
    model.species = 7;
    EXPECT_FALSE(parseModelFile(in, "tm.ans", model, console)) << c.file;
    ASSERT_EQ(console.errors.size(), 1u) << c.file;
    EXPECT_EQ(console.errors[0], c.message);
    EXPECT_EQ(model.species, 7) << "a failed read leaves the model as it was";
  }
}

// The file is parsed again only when its size or modification time changes; an edit that keeps
// both (made here on purpose) is therefore not seen, which shows that no parse took place.
TEST(ModelFile, ParsesAgainOnlyWhenTheFileChanges) {
  TempDir dir;
  const std::string text = withoutCarriageReturns(fixture("model-two-element.ans"));
  dir.write("tm.ans", text);
  RecordingConsole console;
  ModelDefinition model;
  ModelFileStamp stamp;
  // The first load parses the file and records its size and time in the stamp.
  ASSERT_TRUE(loadModelFile("tm.ans", model, stamp, console));
  EXPECT_EQ(model.scalerCode, 6);

  const auto time = std::filesystem::last_write_time("tm.ans");
  std::string sameSize = text;
  // Swapping ":6" for ":9" keeps the length, so the file size does not change.
  sameSize.replace(sameSize.find(":6"), 2, ":9");
  dir.write("tm.ans", sameSize);
  // Restoring the old time makes both size and time match the stamp, so the load skips parsing and
  // the scaler stays 6.
  std::filesystem::last_write_time("tm.ans", time);
  ASSERT_TRUE(loadModelFile("tm.ans", model, stamp, console));
  EXPECT_EQ(model.scalerCode, 6);

  // Changing only the time is enough to trigger a new parse, which picks up the 9.
  std::filesystem::last_write_time("tm.ans", time + std::chrono::seconds(1));
  ASSERT_TRUE(loadModelFile("tm.ans", model, stamp, console));
  EXPECT_EQ(model.scalerCode, 9);

  // The added newline changes the size while the time matches the previous stamp, so the size
  // alone triggers the parse back to 6.
  dir.write("tm.ans", text + "\n");
  std::filesystem::last_write_time("tm.ans", time + std::chrono::seconds(1));
  ASSERT_TRUE(loadModelFile("tm.ans", model, stamp, console));
  EXPECT_EQ(model.scalerCode, 6);
  EXPECT_TRUE(console.errors.empty());
  // None of the successful loads above reported an error or paused.
  EXPECT_EQ(console.pauses, 0);
}

TEST(ModelFile, MissingFileStopsAfterPause) {
  TempDir dir;
  RecordingConsole console;
  ModelDefinition model;
  ModelFileStamp stamp;
  EXPECT_FALSE(loadModelFile("nomodel.ans", model, stamp, console));
  ASSERT_EQ(console.errors.size(), 1u);
  // A missing file gives this single message and one pause before the load returns false.
  EXPECT_EQ(console.errors[0], " Error in opening answer file");
  EXPECT_EQ(console.pauses, 1);
}

TEST(ModelFile, FaultyFileStopsAfterPauseAndIsReadAgainNextTime) {
  TempDir dir;
  dir.write("tm.ans", fixture("model-missing-yield-line.ans"));
  RecordingConsole console;
  ModelDefinition model;
  ModelFileStamp stamp;
  EXPECT_FALSE(loadModelFile("tm.ans", model, stamp, console));
  // The failed load left no usable stamp, so the file is parsed again and reports again. Both
  // errors collect in the same console.
  EXPECT_FALSE(loadModelFile("tm.ans", model, stamp, console));
  EXPECT_EQ(console.errors.size(), 2u);
  EXPECT_EQ(console.pauses, 2);
}

}  // namespace
}  // namespace talvor
