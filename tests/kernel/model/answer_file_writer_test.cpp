/*
 * Checks that a KernelState written by writeAnswerFile and read back by readAnswerFile comes out
 * the same, that the written text keeps an exact column layout, and that values too wide for their
 * columns still read back. Fixtures are copied into a TempDir, and files are then named without a
 * directory, so every read and write happens there. readBack reads a file in automatic mode and
 * expects no console errors, and expectSameState compares two states field by field. A second
 * write of a read-back state must give the same bytes as the first.
 */
#include "kernel/model/answer_file_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "kernel/base/fixed_format.h"
#include "kernel/model/answer_file_reader.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// copy_file with default options throws if the target already exists, so each fixture can be
// copied only once per TempDir.
void copyFixture(const TempDir& dir, const std::string& name) {
  std::filesystem::copy_file(std::filesystem::path(TALVOR_FIXTURE_DIR) / name, dir.path() / name);
}

// Read failures are reported with EXPECT rather than ASSERT, so the state is still returned. The
// file name added to the message tells which read failed.
std::unique_ptr<KernelState> readBack(const std::string& name) {
  auto state = std::make_unique<KernelState>();
  state->answerFileName = name;
  state->settings.automaticMode = true;
  RecordingConsole console;
  EXPECT_EQ(readAnswerFile(*state, console), ReadResult::kOk) << name;
  EXPECT_TRUE(console.errors.empty()) << name;
  return state;
}

// Only the experiment count is an ASSERT, because the loops below index by it. The arrays are
// 1-based and run up to the count inclusive. Of each curve only lastPoint is compared, not the
// points.
void expectSameState(const KernelState& a, const KernelState& b) {
  ASSERT_EQ(a.experimentCount, b.experimentCount);
  EXPECT_EQ(a.timeDomainCount, b.timeDomainCount);
  EXPECT_EQ(a.otherCount, b.otherCount);
  for (int e = 1; e <= a.experimentCount; ++e) {
    SCOPED_TRACE("experiment " + std::to_string(e));
    const ExperimentRecord& x = a.experiment[e];
    const ExperimentRecord& y = b.experiment[e];
    EXPECT_EQ(x.dataType, y.dataType);
    EXPECT_EQ(x.dataFileName, y.dataFileName);
    EXPECT_EQ(x.recordNumber, y.recordNumber);
    EXPECT_EQ(x.timeDomainIndex, y.timeDomainIndex);
    // Every slot up to kMaxSlots is compared, unused ones included, so a stray slot left behind
    // after a round trip also fails.
    for (int j = 1; j <= kMaxSlots; ++j) {
      EXPECT_EQ(x.slots[j].logic, y.slots[j].logic) << "slot " << j;
      EXPECT_EQ(x.slots[j].descriptor, y.slots[j].descriptor) << "slot " << j;
    }
    EXPECT_EQ(x.ground.observable, y.ground.observable);
    EXPECT_EQ(x.ground.fractionSpecies, y.ground.fractionSpecies);
    EXPECT_EQ(x.ground.fractionSite, y.ground.fractionSite);
    EXPECT_EQ(x.ground.experimentType, y.ground.experimentType);
    for (int k = 1; k <= kMaxElements; ++k) EXPECT_EQ(x.ground.total[k], y.ground.total[k]);
    EXPECT_EQ(x.ground.denaturant, y.ground.denaturant);
    EXPECT_EQ(x.ground.pressure, y.ground.pressure);
    EXPECT_EQ(x.ground.temperature, y.ground.temperature);
    EXPECT_EQ(x.assoc, y.assoc);
  }
  EXPECT_EQ(a.parameters.count, b.parameters.count);
  for (int l = 1; l <= a.parameters.count; ++l) {
    EXPECT_EQ(a.parameters.value[l], b.parameters.value[l]) << "parameter " << l;
  }
  EXPECT_EQ(a.parameters.descriptor, b.parameters.descriptor);
  for (int k = 1; k <= a.timeDomainCount; ++k) {
    EXPECT_EQ(a.curve[k].lastPoint, b.curve[k].lastPoint);
  }
}

// A desktop-written file is first checked against known values. It is then rewritten and read
// back, and the two states must match.
TEST(AnswerFileWriterTest, DesktopFileSurvivesTheKernelLayout) {
  TempDir dir;
  for (const char* name : {"ans-desktop-layout.ans", "data-three-per-line.dat", "data-all-on-one-line.dat"}) {
    copyFixture(dir, name);
  }
  const auto desktop = readBack("ans-desktop-layout.ans");

  // What the desktop file says, read independently of the writer.
  ASSERT_EQ(desktop->experimentCount, 2);
  EXPECT_EQ(desktop->parameters.count, 8);
  // Four of the eight parameters carry the fix keyword in their descriptors.
  EXPECT_EQ(desktop->parameters.fixedCount(), 4);
  EXPECT_EQ(desktop->experiment[1].recordNumber, 0);
  EXPECT_EQ(desktop->experiment[2].slotCount(), 5);
  EXPECT_EQ(desktop->experiment[2].slots[1].logic, 1);
  EXPECT_FLOAT_EQ(desktop->parameters.value[5], 1.275f);
  const GroundState& g = desktop->experiment[2].ground;
  EXPECT_EQ(g.observable, "xfrac");
  EXPECT_EQ(g.fractionSpecies, 1);
  EXPECT_EQ(g.fractionSite, 2);
  // The experiment type is a five-character field, so "fold" keeps its trailing blank.
  EXPECT_EQ(g.experimentType, "fold ");
  EXPECT_FLOAT_EQ(g.total[2], 2.25f);
  EXPECT_FLOAT_EQ(g.pressure, 500.0f);
  EXPECT_FLOAT_EQ(g.temperature, 298.15f);

  ASSERT_TRUE(writeAnswerFile(*desktop, "rewritten.ans"));
  const auto kernel = readBack("rewritten.ans");
  expectSameState(*desktop, *kernel);

  // Writing what was read back changes nothing.
  ASSERT_TRUE(writeAnswerFile(*kernel, "rewritten-again.ans"));
  // The writer is a fixed point after one round: a second write reproduces the first byte for
  // byte.
  EXPECT_EQ(dir.read("rewritten-again.ans"), dir.read("rewritten.ans"));
}

// One TIMEGS experiment with two slots. Slot 2 takes the value from logic 2 but the descriptor
// from 3, so descriptor 2 stays blank.
KernelState smallState() {
  KernelState s;
  s.experimentCount = 1;
  s.timeDomainCount = 1;
  ExperimentRecord& x = s.experiment[1];
  x.dataType = "TIMEGS";
  x.timeDomainIndex = 1;
  x.dataFileName = "data-three-per-line.dat";
  x.slots[1] = {1, 1};
  x.slots[2] = {2, 3};
  x.ground.observable = "obspr";
  x.ground.experimentType = "prot ";
  x.ground.total[1] = 1.5f;
  x.ground.pressure = 500.5f;
  x.ground.temperature = 291.0f;
  s.parameters.count = 2;
  s.parameters.value[1] = -5.2f;
  s.parameters.value[2] = 0.5f;
  s.parameters.descriptor[1] = "     tm.ans deltaG            ";
  s.parameters.descriptor[3] = "     tm.ans Xval   fix        ";
  return s;
}

TEST(AnswerFileWriterTest, WritesTheKernelColumns) {
  TempDir dir;
  copyFixture(dir, "data-three-per-line.dat");
  // The name is passed padded to the answer-file-name width, and the file is still found as t.ans.
  ASSERT_TRUE(writeAnswerFile(smallState(), formatA("t.ans", kAnswerFileNameWidth)));
  // Trace of slot 2, which is {2, 3}: the value is p[2] = 0.5, written as 0.5000000E+00, and the
  // text is descriptor 3, "tm.ans Xval fix". The 23 subtracted from the padding is the length of
  // "data-three-per-line.dat". The pressure 500.5 is written as 500.500000 and the temperature
  // gets its own line.
  const std::string expected =
      " Total number of experiments =   1\n"
      " Data type:TIMEGS\n"
      " Filename:data-three-per-line.dat" +
      std::string(kDataFileNameWidth - 23, ' ') +
      "\n"
      "  -------parameter type--------  ---logic #---  ---initial value---\n"
      "      tm.ans deltaG                  1   1      -0.5200000E+01\n"
      "      tm.ans Xval   fix              2   3       0.5000000E+00\n"
      "  " +
      std::string(65, '-') +
      "\n"
      "  grstate parameters follow:\n"
      " obspr  0  0 prot     1.500000    0.000000    0.000000    0.000000  500.500000\n"
      " 291.00\n";
  EXPECT_EQ(dir.read("t.ans"), expected);
}

// legacyWavelength survives the round trip. Slot 3 points at a blank descriptor, so it is left out
// and the slot count drops to 2.
TEST(AnswerFileWriterTest, ReadBackKeepsWhatTheLayoutCanHold) {
  TempDir dir;
  copyFixture(dir, "data-three-per-line.dat");
  KernelState s = smallState();
  s.experiment[1].legacyWavelength = 0.25f;
  s.experiment[1].slots[3] = {3, 4};  // descriptor 4 is blank: the line is not written
  ASSERT_TRUE(writeAnswerFile(s, "t.ans"));

  const auto back = readBack("t.ans");
  EXPECT_EQ(back->experiment[1].slotCount(), 2);
  // Pressure is written as 500.500000 yet reads back as 500, so only its whole part comes back.
  EXPECT_EQ(back->experiment[1].ground.pressure, 500.0f);
  EXPECT_EQ(back->experiment[1].legacyWavelength, 0.25f);
  EXPECT_EQ(back->experiment[1].legacyTemperature, 0.0f);
  EXPECT_EQ(back->parameters.value[1], -5.2f);
  EXPECT_TRUE(back->parameters.descriptorHasFix(3));
}

// Totals of 10000 or more in the model's unit (12 mM on the uM scale) do not fit F11.6: they
// give up decimals, or take exponent form, and still read back within the digits written.
TEST(AnswerFileWriterTest, LargeGroundStateTotalsFitTheirColumnsAndReadBack) {
  TempDir dir;
  copyFixture(dir, "data-three-per-line.dat");
  // Each total is larger than F11.6 can hold. The last one can only be written in exponent form.
  const float totals[] = {12000.0f, 123456.7f, 98765432.0f, -25000.5f, 3.0e12f};
  for (const float total : totals) {
    KernelState s = smallState();
    s.experiment[1].ground.total[2] = total;
    ASSERT_TRUE(writeAnswerFile(s, "t.ans"));
    const std::string text = dir.read("t.ans");
    // A Fortran-style formatter fills a field that overflows its width with asterisks, so the text
    // must contain none.
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    const auto back = readBack("t.ans");
    // The tolerance is relative: 1e-4 of 123456.7 is about 12.3.
    EXPECT_NEAR(back->experiment[1].ground.total[2], total, std::fabs(total) * 1e-4) << text;
    // The neighbouring totals must be unchanged, which shows that a wide value did not push
    // columns into them.
    EXPECT_EQ(back->experiment[1].ground.total[1], 1.5f);
    EXPECT_EQ(back->experiment[1].ground.total[3], 0.0f);
  }
}

TEST(AnswerFileWriterTest, GroundStatesOnlyWhenTheFirstExperimentIsTimegs) {
  TempDir dir;
  copyFixture(dir, "data-three-per-line.dat");
  KernelState s = smallState();
  // Only a first experiment of type TIMEGS gets the grstate section.
  s.experiment[1].dataType = "TIMEHF";
  ASSERT_TRUE(writeAnswerFile(s, "t.ans"));
  EXPECT_EQ(dir.read("t.ans").find("grstate"), std::string::npos);
}

TEST(AnswerFileWriterTest, FileThatCannotBeOpenedIsReported) {
  TempDir dir;
  copyFixture(dir, "data-three-per-line.dat");
  // A path into a missing folder cannot be opened, and the writer returns false.
  EXPECT_FALSE(writeAnswerFile(smallState(), "no-such-folder/t.ans"));
}

}  // namespace
}  // namespace talvor
