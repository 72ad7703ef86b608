// Simulate, then fit back: data simulated by the kernel from known parameters are analysed by
// the kernel from starting values 20 % away, and the fit must return the true values.

#include <gtest/gtest.h>

#include <cstdio>
#include <array>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <vector>

#include "kernel/model/answer_file_reader.h"
#include "kernel/run/run_sequence.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// One parameter line of an answer file: its type, its logic number, the value the data are
// simulated from, and whether it is held fixed.
struct Line {
  const char* kind;
  int logic;
  float truth;
  bool fixed = false;
};

// One experiment: its data file of abscissae, its parameter lines and its two grstate lines.
struct Experiment {
  const char* dataFile;
  std::vector<float> abscissas;
  std::vector<Line> lines;
  const char* grstate;      // first grstate line
  const char* temperature;  // second grstate line
};

// A named project: the model file text shared by its experiments and the experiments themselves.
struct Project {
  const char* name;
  const char* modelFile;  // contents of model.ans
  std::vector<Experiment> experiments;
};

// Builds the fixed-column line: type left-justified in 7 characters, "fix" or blanks in a 16-wide
// field, the logic number twice as two digits, then the value to 7 significant digits, so {"Xval",
// 3, 1.0, fix} gives "   model.ans Xval   fix             03  03       1".
std::string parameterLine(const Line& l, float value) {
  char text[128];
  std::snprintf(text, sizeof text, "   model.ans %-7s%s%02d  %02d       %.7g", l.kind, l.fixed ? "fix             " : "                ",
                l.logic, l.logic, value);
  return text;
}

// Free parameters are written at truth times scale and fixed ones at truth, so at 1.2 a deltaG of
// 7.0 starts at 8.4 while a fixed Xval of 1.0 stays 1.0; lines end in CRLF.
std::string answerFile(const Project& p, float scale) {
  std::string text = " Total number of experiments = " + std::to_string(p.experiments.size()) + "\r\n";
  for (const auto& e : p.experiments) {
    text += " Data type:TIMEGS\r\n Filename:" + std::string(e.dataFile) + "\r\n";
    text += " -------parameter type-  P  L   ---logic #---  ---initial value---\r\n";
    for (const auto& l : e.lines) text += parameterLine(l, l.fixed ? l.truth : l.truth * scale) + "\r\n";
    text += " " + std::string(65, '-') + "\r\n";
  }
  text += " grstate parameters follow:\r\n";
  // All grstate pairs come after every experiment's parameter block, in experiment order.
  for (const auto& e : p.experiments) text += std::string(e.grstate) + "\r\n" + e.temperature + "\r\n";
  return text;
}

// Writes the header counts, the micromolar scaler and the solver, then three asterisk-separated
// sections with one line per species: its three stoichiometric numbers in %05.2f form (2 gives
// "02.00"), then zeros, then 1.00.
std::string modelFile(int nfe, const std::vector<std::array<int, 3>>& species, int elements, const char* solver) {
  char line[128];
  std::string text;
  text += "Number of Free Energy Equations:" + std::to_string(nfe) + "\n";
  text += "Number of Possible Species:" + std::to_string(species.size()) + "\n";
  text += "Number of Elements:" + std::to_string(elements) + "\n";
  text += "Concentration Scaler(3=mM,6=uM,9=nM):6\nSolver:" + std::string(solver) + "\n" + std::string(75, '*') + "\n";
  for (size_t i = 0; i < species.size(); ++i) {
    std::snprintf(line, sizeof line, "%16s%02zu(%05.2f)(%05.2f)(%05.2f)(01.00)\n", "", i + 1, double(species[i][0]),
                  double(species[i][1]), double(species[i][2]));
    text += line;
  }
  text += std::string(75, '*') + "\n";
  for (size_t i = 0; i < species.size(); ++i) {
    std::snprintf(line, sizeof line, "%16s%02zu(0.00)(0.00)(0.00)\n", "", i + 1);
    text += line;
  }
  text += std::string(75, '*') + "\n";
  for (size_t i = 0; i < species.size(); ++i) {
    std::snprintf(line, sizeof line, "%16s%02zu(1.00)\n", "", i + 1);
    text += line;
  }
  return text;
}

std::string tableWithSimulation(bool simulate) {
  std::ifstream in(std::string(TALVOR_SOURCE_DIR) + "/examples/settings/" + (simulate ? "sim.tbl" : "nosim.tbl"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A tight convergence test, so the fit goes as far as float precision allows.
  std::vector<std::string> lines;
  std::string line;
  std::istringstream ss(text);
  while (std::getline(ss, line)) lines.push_back(line);
  // Line index 23 is overwritten, so the example table must have at least 24 lines.
  lines[23] = std::string(56, ' ') + "       1.0E-09";
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

std::vector<float> range(float first, float step, int n) {
  std::vector<float> v;
  // Each value is first + step * i rather than a running sum, so no rounding builds up: range(1,
  // 12, 18) ends at exactly 205.
  for (int i = 0; i < n; ++i) v.push_back(first + step * static_cast<float>(i));
  return v;
}


std::vector<Project> projects() {
  const std::string binding = modelFile(1, {{1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, 2, "EQS");
  // Static so the c_str() pointers stored in the returned projects stay valid after this function
  // returns.
  static std::vector<std::string> models;
  models = {modelFile(1, {{2, 0, 0}, {1, 0, 0}}, 1, "EQS"), modelFile(1, {{1, 0, 0}, {1, 0, 0}}, 1, "MFLD"), binding};
  // Both experiments of the global fit share these lines, so their logic numbers link deltaG and
  // the first Xval across them.
  const std::vector<Line> bindingLines = {{"deltaG", 1, 7.0f}, {"Xval", 2, 1.6f}, {"Xval", 3, 1.0f, true}, {"Xval", 4, 1.0f, true}};
  return {
      {"dimer titration", models[0].c_str(),
       {{"e1.dat", range(1.0f, 12.0f, 18), {{"deltaG", 1, 6.5f}, {"Xval", 2, 2.0f}, {"Xval", 3, 1.0f, true}},
         " obspr 00 00 prot  0000.000000 0000.000000 0000.000000 0000.000000 0000.000000", " 291.00"}}},
      {"two-state denaturation", models[1].c_str(),
       {{"e1.dat", range(0.0f, 0.32f, 26),
         {{"deltaG", 1, 5.0f}, {"mslope", 2, 1.25f}, {"Sval", 3, 10.0f}, {"Eval", 4, 2.0f}},
         " xfrac 00 00 fold  0005.000000 0000.000000 0000.000000 0000.000000 0000.000000", " 298.15"}}},
      {"temperature scan", models[2].c_str(),
       {{"e1.dat", range(278.0f, 3.0f, 20),
         {{"deltaG", 1, 7.0f}, {"deltaH", 2, -12.0f}, {"Xval", 3, 1.6f}, {"Xval", 4, 1.0f, true}, {"Xval", 5, 1.0f, true}},
         " obspr 00 00 temp  0005.000000 0008.000000 0000.000000 0000.000000 0000.000000", " 298.15"}}},
      {"pressure scan", models[2].c_str(),
       {{"e1.dat", range(1.0f, 150.0f, 20),
         {{"deltaG", 1, 7.5f}, {"deltaV", 2, 40.0f}, {"Xval", 3, 1.6f}, {"Xval", 4, 1.0f, true}, {"Xval", 5, 1.0f, true}},
         " obspr 00 00 pres  0005.000000 0008.000000 0000.000000 0000.000000 0000.000000", " 293.00"}}},
      {"global fit with a linked and a fixed parameter", models[2].c_str(),
       {{"e1.dat", range(0.5f, 6.0f, 16), bindingLines,
         " obspr 00 00 lig1  0002.000000 0000.000000 0000.000000 0000.000000 0000.000000", " 291.00"},
        {"e2.dat", range(0.5f, 6.0f, 16), bindingLines,
         " obspr 00 00 lig1  0010.000000 0000.000000 0000.000000 0000.000000 0000.000000", " 291.00"}}},
  };
}

class RoundTrip : public ::testing::TestWithParam<Project> {};

// Simulates noiseless data from the true values, then fits them from 20 % away; the test expects
// the analysis to leave the fitted values in t.ans, which is read back.
TEST_P(RoundTrip, FitReturnsTheTrueValuesFromTwentyPercentAway) {
  const Project& p = GetParam();
  TempDir dir;
  dir.write("model.ans", p.modelFile);
  for (const auto& e : p.experiments) {
    std::string abscissas;
    // std::to_string writes six decimals, enough for these abscissae.
    for (float x : e.abscissas) abscissas += std::to_string(x) + "\n";
    dir.write(e.dataFile, abscissas);
  }
  dir.write("t.ans", answerFile(p, 1.0f));
  dir.write("global.tbl", tableWithSimulation(true));
  RecordingConsole simulation;
  for (size_t i = 0; i < p.experiments.size(); ++i) simulation.input.push_back("f");  // no noise
  RunSequence(simulation, RunRequest{});
  ASSERT_TRUE(simulation.saw("Simulation complete. ")) << simulation.lines.back();

  dir.write("t.ans", answerFile(p, 1.2f));
  dir.write("global.tbl", tableWithSimulation(false));
  RecordingConsole analysis;
  analysis.input = {"f"};
  RunSequence(analysis, RunRequest{});
  ASSERT_TRUE(analysis.saw("Return from global KERNEL")) << analysis.lines.back();

  KernelState fitted;
  RecordingConsole reread;
  ASSERT_EQ(readAnswerFile(fitted, reread), ReadResult::kOk);
  for (const auto& e : p.experiments)
    for (const auto& l : e.lines)
      EXPECT_NEAR(fitted.parameters.value[l.logic], l.truth, 2e-3f * std::fabs(l.truth)) << l.kind << " " << l.logic;
}

// Turns each project name into a test name by replacing every non-alphanumeric character with an
// underscore, so "dimer titration" becomes "dimer_titration".
INSTANTIATE_TEST_SUITE_P(Kernel, RoundTrip, ::testing::ValuesIn(projects()), [](const auto& info) {
  std::string name;
  for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

}  // namespace
}  // namespace talvor
