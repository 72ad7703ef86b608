// Simulated data against the published generators' reference deviates, and the simulation pass
// (data files, xval.res, dialogue) with a model whose values are known in advance.

#include "kernel/run/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/base/fixed_format.h"
#include "kernel/run/run_sequence.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

// Holds the deviates of one seed. init is the first RAN1 value after seeding with the negated
// seed, uniform holds the RAN1 values that follow it, and normal holds the GASDEV values, each in
// file order.
struct ReferenceStream {
  float init = 0.0f;
  std::vector<float> uniform;
  std::vector<float> normal;
};

// Reference deviates by seed, from the table recorded independently of this kernel.
std::map<int32_t, ReferenceStream> referenceDeviates() {
  // Skips a header row, then reads tab-separated seed, stream, index and value. The index is
  // ignored, so rows must come in draw order. A file that cannot be opened fails the EXPECT and
  // yields an empty map, which the callers' size and at() checks then catch.
  std::ifstream in(std::string(TALVOR_REFERENCE_DIR) + "/vectors/ran1-gasdev.tsv");
  EXPECT_TRUE(in.good());
  std::map<int32_t, ReferenceStream> streams;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string seed, stream, index, hex;
    std::getline(row, seed, '\t');
    std::getline(row, stream, '\t');
    std::getline(row, index, '\t');
    std::getline(row, hex, '\t');
    ReferenceStream& s = streams[std::stoi(seed)];
    // strtof also accepts hexadecimal floating text, so a value written that way reads back
    // exactly and the EXPECT_EQ checks below can compare bit for bit.
    const float value = std::strtof(hex.c_str(), nullptr);
    if (stream == "init") s.init = value;
    if (stream == "uniform") s.uniform.push_back(value);
    if (stream == "normal") s.normal.push_back(value);
  }
  return streams;
}

TEST(RandomDeviates, AgreeWithReferenceForEverySeed) {
  const auto streams = referenceDeviates();
  ASSERT_EQ(streams.size(), 4u);
  for (const auto& [seed, ref] : streams) {
    SCOPED_TRACE(seed);
    Ran1State ran;
    // A negative argument seeds the generator; the first draw returns init and leaves idum at 1.
    int32_t idum = -seed;
    EXPECT_EQ(RAN1(idum, ran), ref.init);
    EXPECT_EQ(idum, 1);
    for (float u : ref.uniform) EXPECT_EQ(RAN1(idum, ran), u);

    Ran1State fresh;
    GasdevState gauss;
    // A fresh state is seeded the same way and its init draw taken first, so GASDEV draws from the
    // point where the uniform stream starts.
    idum = -seed;
    RAN1(idum, fresh);
    // The tolerance is relative, 1e-6 of each deviate.
    for (float g : ref.normal) EXPECT_NEAR(GASDEV(idum, fresh, gauss), g, 1e-6 * std::fabs(g));
  }
}

TEST(RandomDeviates, NegativeArgumentRestartsTheUniformSequence) {
  const auto streams = referenceDeviates();
  const ReferenceStream& ref = streams.at(12345);
  Ran1State ran;
  int32_t idum = -7;
  // Thirty draws from another seed leave state behind; reseeding with -12345 must discard that
  // state and reproduce this seed's init and first uniform value.
  for (int k = 0; k < 30; ++k) RAN1(idum, ran);
  idum = -12345;
  EXPECT_EQ(RAN1(idum, ran), ref.init);
  EXPECT_EQ(RAN1(idum, ran), ref.uniform[0]);
}

TEST(RandomDeviates, AnyPositiveFirstArgumentGivesDeviatesInTheUnitInterval) {
  // Positive first arguments, up to INT32_MAX, skip the negative seeding step. All 200 draws for
  // each must stay strictly inside (0, 1), and a normal deviate must be finite.
  for (int32_t first : {1, 54773, 54774, 1000000, 2147483647}) {
    Ran1State ran;
    GasdevState gauss;
    int32_t idum = first;
    for (int k = 0; k < 200; ++k) {
      const float u = RAN1(idum, ran);
      ASSERT_GT(u, 0.0f) << first;
      ASSERT_LT(u, 1.0f) << first;
    }
    EXPECT_TRUE(std::isfinite(GASDEV(idum, ran, gauss)));
  }
}

// A model with known values: experiment e, point i gives base[e] + i; species m at point i has
// concentration m * 1e-6 + i * 1e-9.
class KnownModel : public SimulationModel {
 public:
  std::array<float, kMaxExperiments + 1> base{};
  int calls = 0;
  // Fills all kMaxPoints points whatever the curve length and always succeeds; calls counts the
  // evaluations. With base[1] = 10, point 2 of experiment 1 gives 12, and species 3 there has 3e-6
  // + 2e-9.
  bool evaluate(int experiment, ModelValues& model, SpeciesConcentrations& concentration) override {
    ++calls;
    for (int i = 1; i <= kMaxPoints; ++i) {
      model[i] = base[experiment] + static_cast<float>(i);
      for (int m = 1; m <= kMaxSpecies; ++m)
        concentration[i][m] = static_cast<float>(m) * 1e-6f + static_cast<float>(i) * 1e-9f;
    }
    return true;
  }
};

// Two equilibrium experiments with abscissas 0.5, 1.0, ... in the files a.dat and b.dat.
KernelState twoExperiments(int pointsA, int pointsB) {
  // Arrays are 1-based with index 0 unused. Each experiment has its own time domain and curve,
  // there are three species and one parameter of value 1, and point i lies at x = 0.5 i, so point
  // 3 is at 1.5.
  KernelState state;
  state.experimentCount = 2;
  state.timeDomainCount = 2;
  state.model.species = 3;
  const char* names[] = {"", "a.dat", "b.dat"};
  const int points[] = {0, pointsA, pointsB};
  for (int e = 1; e <= 2; ++e) {
    state.experiment[e].dataType = "TIMEGS";
    state.experiment[e].timeDomainIndex = e;
    state.experiment[e].dataFileName = names[e];
    state.experiment[e].slots[1] = {1, 1};
    CurveData& c = state.curve[e];
    c.firstPoint = 1;
    c.lastPoint = points[e];
    for (int i = 1; i <= points[e]; ++i) c.points[i].x = 0.5f * static_cast<float>(i);
  }
  state.parameters.count = 1;
  state.parameters.value[1] = 1.0f;
  return state;
}

struct Row {
  float x, v, sigma;
};

std::vector<Row> readRows(const TempDir& dir, const std::string& name) {
  std::istringstream in(dir.read(name));
  std::vector<Row> rows;
  std::string a, b, c;
  // Reads whitespace-separated x, value and deviation triples until a triple is incomplete; empty
  // text gives no rows.
  while (in >> a >> b >> c) {
    Row r{};
    EXPECT_TRUE(parseFreeReal(a, r.x) && parseFreeReal(b, r.v) && parseFreeReal(c, r.sigma)) << a << b << c;
    rows.push_back(r);
  }
  return rows;
}

// earlierLevel is the noise level already held in SimulationNoise and expectedSigma the deviation
// column to expect; the last field says whether the console reports the deviation as written as
// 1.0.
struct QuietCase {
  const char* name;
  float earlierLevel;  // noise level entered earlier in the run
  float expectedSigma;
  bool standInNamed;
};

TEST(Simulation, WithoutNoiseWritesModelValuesAndAnUsableDeviation) {
  // When no level was ever entered, the deviation is written as 1.0 and the console says so. A
  // level kept from earlier is written as the deviation, with no message. Both noise answers are
  // no, once lowercase and once uppercase.
  const QuietCase cases[] = {
      {"no level entered", 0.0f, 1.0f, true},
      {"level entered earlier", 0.25f, 0.25f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    KernelState state = twoExperiments(4, 3);
    KnownModel model;
    model.base = {0.0f, 10.0f, 20.0f};
    SimulationNoise noise;
    noise.level = c.earlierLevel;
    RecordingConsole console;
    console.input = {"f", "F"};
    ASSERT_TRUE(SimulateWith(state, noise, model, console, RunRequest{}));
    for (int e = 1; e <= 2; ++e) {
      const auto rows = readRows(dir, state.experiment[e].dataFileName);
      ASSERT_EQ(static_cast<int>(rows.size()), state.curve[e].lastPoint);
      for (size_t k = 0; k < rows.size(); ++k) {
        const float i = static_cast<float>(k + 1);
        EXPECT_FLOAT_EQ(rows[k].x, 0.5f * i);
        EXPECT_FLOAT_EQ(rows[k].v, model.base[e] + i);
        EXPECT_FLOAT_EQ(rows[k].sigma, c.expectedSigma);
      }
    }
    EXPECT_EQ(console.saw("standard deviation written as 1.0"), c.standInNamed);
    EXPECT_TRUE(console.saw("Simulated data written to file: a.dat"));
    EXPECT_EQ(console.lines.back(), " Simulation complete. ");
    EXPECT_TRUE(console.errors.empty());
  }
}

TEST(Simulation, ModelValuesArePrintedAsTheEvaluationPassPrintsThem) {
  TempDir dir;
  KernelState state = twoExperiments(2, 1);
  KnownModel model;
  model.base = {0.0f, 10.0f, 20.0f};
  SimulationNoise noise;
  RecordingConsole console;
  console.input = {"f", "f"};
  ASSERT_TRUE(SimulateWith(state, noise, model, console, RunRequest{}));
  // The evaluation lines come first: experiment 1's model values 11 and 12 with their point
  // numbers, then its local chi-square of 0, all before the noise question.
  const int first = console.indexOf("Add noise");
  ASSERT_GE(first, 3);
  EXPECT_EQ(console.lines[0], (ListLine() << 11.0f << 1).str());
  EXPECT_EQ(console.lines[1], (ListLine() << 12.0f << 2).str());
  EXPECT_EQ(console.lines[2], (ListLine() << "Local chisquare for curve " << 1 << " = " << 0.0f).str());
}

// Noise on at level a: the file holds model + a g with g the reference normal deviates, in
// order, and the second experiment's first deviate is the one the first experiment left kept.
TEST(Simulation, NoiseFollowsTheReferenceDeviatesAcrossExperiments) {
  const auto streams = referenceDeviates();
  const ReferenceStream& ref = streams.at(7);
  TempDir dir;
  KernelState state = twoExperiments(3, 3);
  KnownModel model;
  model.base = {0.0f, 100.0f, 100.0f};
  SimulationNoise noise;
  RecordingConsole console;
  // Experiment 1 answers yes, an unreadable seed, seed 7 and level 0.5; experiment 2 answers yes
  // again, seed 7 and level 0.5.
  console.input = {"t", "seven", "7", "0.5", "T", "7", "0.5"};
  ASSERT_TRUE(SimulateWith(state, noise, model, console, RunRequest{}));

  // The same seed restarts the uniform sequence, so the second experiment draws the first pair
  // again; before that it returns the deviate kept from the first experiment's second pair.
  const std::vector<float> expected[] = {
      {}, {ref.normal[0], ref.normal[1], ref.normal[2]}, {ref.normal[3], ref.normal[0], ref.normal[1]}};
  for (int e = 1; e <= 2; ++e) {
    const auto rows = readRows(dir, state.experiment[e].dataFileName);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      const float f = model.base[e] + static_cast<float>(k + 1);
      // Dividing (value - model) by the level recovers the deviate that was drawn.
      EXPECT_NEAR((rows[k].v - f) / 0.5f, expected[e][k], 2e-4) << e << " " << k;
      EXPECT_FLOAT_EQ(rows[k].sigma, 0.5f);
    }
  }
  // An unreadable seed is asked again.
  EXPECT_EQ(std::count(console.lines.begin(), console.lines.end(), "Enter random integer to seed number generator: "),
            3);
}

TEST(Simulation, NoisyValuesBelowZeroAreTheModelValue) {
  TempDir dir;
  // Experiment 2 has no points, yet its noise question is still answered, with the final f.
  KernelState state = twoExperiments(40, 0);
  KnownModel model;
  model.base = {0.0f, -0.5f, 0.0f};  // values 0.5, 1.5, ... close to 0 against noise 5
  SimulationNoise noise;
  RecordingConsole console;
  console.input = {"t", "3", "5", "f"};
  ASSERT_TRUE(SimulateWith(state, noise, model, console, RunRequest{}));
  const auto rows = readRows(dir, "a.dat");
  ASSERT_EQ(rows.size(), 40u);
  int replaced = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    // No written value is negative, and a value equal to the exact model value marks a point whose
    // noisy value was replaced.
    EXPECT_GE(rows[k].v, 0.0f);
    if (rows[k].v == model.base[1] + static_cast<float>(k + 1)) ++replaced;
  }
  // With model values 0.5 to 39.5 and noise level 5, at least one point must have been replaced.
  EXPECT_GT(replaced, 0);
}

TEST(Simulation, LibraryAnswersFromItsArguments) {
  const auto streams = referenceDeviates();
  struct Case {
    int32_t seed;
    double level;
    float sigma;
  } cases[] = {{0, 0.5, 1.0f}, {987654, 0.5, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    TempDir dir;
    KernelState state = twoExperiments(2, 0);
    KnownModel model;
    model.base = {0.0f, 100.0f, 0.0f};
    SimulationNoise noise;
    RecordingConsole console;  // no input queued: a question read from it would fail the run
    RunRequest request;
    request.library = true;
    request.seed = c.seed;
    request.noiseLevel = c.level;
    ASSERT_TRUE(SimulateWith(state, noise, model, console, request));
    const auto rows = readRows(dir, "a.dat");
    ASSERT_EQ(rows.size(), 2u);
    const float g = c.seed == 0 ? 0.0f : streams.at(c.seed).normal[0];
    EXPECT_NEAR(rows[0].v, 101.0f + 0.5f * g, 1e-4);
    EXPECT_FLOAT_EQ(rows[0].sigma, c.sigma);
    // The console still records the noise question, followed by the answer taken from the request.
    EXPECT_TRUE(console.saw(c.seed == 0 ? "Add noise to simulation? (t/f): f" : "Add noise to simulation? (t/f): t"));
  }
}

TEST(Simulation, XvalHoldsEverySpeciesOfEveryPointWithoutExperimentMarkers) {
  TempDir dir;
  KernelState state = twoExperiments(2, 1);
  KnownModel model;
  SimulationNoise noise;
  RecordingConsole console;
  console.input = {"f", "f"};
  ASSERT_TRUE(SimulateWith(state, noise, model, console, RunRequest{}));
  // Tokens come as species, point and concentration, with species outer and points inner, and no
  // line marks where an experiment starts.
  std::istringstream in(dir.read("xval.res"));
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  // Experiment 1: 3 species x 2 points, experiment 2: 3 species x 1 point; three numbers each.
  ASSERT_EQ(tokens.size(), 3u * (3 * 2 + 3 * 1));
  size_t k = 0;
  for (int points : {2, 1}) {
    for (int m = 1; m <= 3; ++m) {
      for (int i = 1; i <= points; ++i) {
        EXPECT_EQ(tokens[k++], std::to_string(m));
        EXPECT_EQ(tokens[k++], std::to_string(i));
        float c = 0.0f;
        ASSERT_TRUE(parseFreeReal(tokens[k++], c));
        EXPECT_NEAR(c, static_cast<float>(m) * 1e-6f + static_cast<float>(i) * 1e-9f, 1e-12);
      }
    }
  }
}

TEST(Simulation, DialogueFaults) {
  struct Case {
    const char* name;
    std::deque<std::string> input;
    bool completes;
    // Each case gives the console input and whether SimulateWith returns true; a failed run
    // records an error and a completed one records none. A leading dot before t or f is accepted.
    const char* message;
  } cases[] = {
      {"noise answer not logical", {"x"}, false, "Input error"},
      {"noise level not a number", {"t", "5", "lots"}, false, "Input error"},
      {"input ends at the seed", {"t"}, false, "no answer"},
      {"point before the answer", {".t", "5", "0.1", ".f"}, true, "Simulation complete."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    KernelState state = twoExperiments(2, 2);
    KnownModel model;
    SimulationNoise noise;
    RecordingConsole console;
    console.input = c.input;
    EXPECT_EQ(SimulateWith(state, noise, model, console, RunRequest{}), c.completes);
    EXPECT_TRUE(console.saw(c.message));
    EXPECT_EQ(console.errors.empty(), c.completes);
  }
}

TEST(Simulation, DataFileThatCannotBeWrittenIsSkippedSilently) {
  TempDir dir;
  KernelState state = twoExperiments(2, 2);
  // Experiment 1's folder does not exist, so its data file cannot be opened.
  state.experiment[1].dataFileName = "missing-folder/a.dat";
  KnownModel model;
  SimulationNoise noise;
  RecordingConsole console;
  console.input = {"t", "f"};  // no seed question for the skipped file
  ASSERT_TRUE(SimulateWith(state, noise, model, console, RunRequest{}));
  EXPECT_TRUE(console.errors.empty());
  EXPECT_EQ(readRows(dir, "b.dat").size(), 2u);
  // No seed question is asked at all: experiment 1's question goes with its skipped file, and
  // experiment 2 declined noise.
  EXPECT_FALSE(console.saw("Enter random integer"));
}

TEST(Simulation, OtherExperimentIsAskedButNotWritten) {
  TempDir dir;
  KernelState state = twoExperiments(2, 2);
  // Experiment 1 becomes a FREQ experiment outside the time domains, using the second experiment's
  // points, so it is asked for phase and modulation deviations and two seeds on one line.
  state.experiment[1].dataType = "FREQ  ";
  state.experiment[1].timeDomainIndex = 0;
  state.otherCount = 1;
  state.timeDomainCount = 1;
  state.experiment[2].timeDomainIndex = 1;
  state.curve[1] = state.curve[2];
  KnownModel model;
  SimulationNoise noise;
  RecordingConsole console;
  console.input = {"t", "0.1 0.2 11 12", "1", "f"};
  ASSERT_TRUE(SimulateWith(state, noise, model, console, RunRequest{}));
  EXPECT_TRUE(console.saw("Enter stdev. phase,modulation,iseed1,iseed2: "));
  EXPECT_TRUE(console.saw("format 0 is used"));
  // Only the time-domain experiment is evaluated by the model; a.dat reads back empty and b.dat
  // gets its two rows.
  EXPECT_EQ(model.calls, 1);
  EXPECT_TRUE(dir.read("a.dat").empty());
  EXPECT_EQ(readRows(dir, "b.dat").size(), 2u);
}

// Simulate every example project from its answer file's values, then fit the simulated data from
// values 10 % away: the fit must return the values the data were made from.

struct AnswerParameters {
  // Holds the data file names from the Filename lines, and each parameter's value and fixed flag
  // keyed by logic number.
  std::vector<std::string> dataFiles;
  std::map<int, float> value;  // by logic number
  std::map<int, bool> fixed;
};

// Parameter lines lie between a block's header and its line of dashes: logic number first in
// columns 35..46, value in 47..72.
AnswerParameters readParameters(const std::string& text) {
  // A Filename line contributes columns 11..100 with trailing blanks cut. Any line with two dashes
  // ends a block, even outside one, and a parameter line counts as fixed when fix appears anywhere
  // in it.
  AnswerParameters a;
  std::istringstream in(text);
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    stripCarriageReturn(line);
    if (line.rfind(" Filename:", 0) == 0) {
      std::string name = columns(line, 11, 100);
      a.dataFiles.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
    } else if (line.find("parameter type") != std::string::npos) {
      inBlock = true;
    } else if (line.find("--") != std::string::npos) {
      inBlock = false;
    } else if (inBlock) {
      std::string logicText, valueText;
      std::istringstream(columns(line, 35, 46)) >> logicText;
      std::istringstream(columns(line, 47, 72)) >> valueText;
      int64_t logic = 0;
      float value = 0.0f;
      EXPECT_TRUE(parseFreeInt(logicText, logic) && parseFreeReal(valueText, value)) << line;
      a.value[static_cast<int>(logic)] = value;
      a.fixed[static_cast<int>(logic)] = line.find("fix") != std::string::npos;
    }
  }
  return a;
}

// The answer file with every free parameter's value multiplied by `factor`.
std::string scaledAnswerFile(const std::string& text, float factor) {
  // Only free parameter lines change: their first 46 columns are kept, then three blanks and the
  // scaled value, so 2.0 with factor 1.1 becomes 2.2. Carriage returns are dropped and every line
  // ends in one newline.
  std::istringstream in(text);
  std::string out;
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    stripCarriageReturn(line);
    if (line.find("parameter type") != std::string::npos) {
      inBlock = true;
    } else if (line.find("--") != std::string::npos) {
      inBlock = false;
    } else if (inBlock && line.find("fix") == std::string::npos) {
      std::string valueText;
      std::istringstream(columns(line, 47, 72)) >> valueText;
      float value = 0.0f;
      EXPECT_TRUE(parseFreeReal(valueText, value));
      line = formatA(line, 46) + blanks(3) + listReal(value * factor);
    }
    out += line + "\n";
  }
  return out;
}

std::vector<std::string> exampleProjects() {
  // Collects every examples subfolder holding a t.ans, sorted so the instances come in the same
  // order on every system.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TALVOR_SOURCE_DIR) + "/examples"))
    if (std::filesystem::exists(entry.path() / "t.ans")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ExampleSimulation : public ::testing::TestWithParam<std::string> {
 protected:
  // Each instance copies one example project into its scratch folder together with both settings
  // tables. It keeps the parameters of the untouched t.ans as the values the fit must return.
  void SetUp() override {
    const std::filesystem::path examples = std::filesystem::path(TALVOR_SOURCE_DIR) / "examples";
    for (const auto& file : std::filesystem::directory_iterator(examples / GetParam()))
      std::filesystem::copy_file(file.path(), dir_.path() / file.path().filename());
    std::filesystem::copy_file(examples / "settings" / "sim.tbl", dir_.path() / "sim.tbl");
    std::filesystem::copy_file(examples / "settings" / "nosim.tbl", dir_.path() / "nosim.tbl");
    truth_ = readParameters(dir_.read("t.ans"));
    ASSERT_FALSE(truth_.dataFiles.empty());
  }

  void run(const char* settings, std::deque<std::string> answers) {
    // Copies the chosen table over global.tbl before each run, so simulation and fit use different
    // settings in the same folder.
    std::filesystem::copy_file(dir_.path() / settings, dir_.path() / "global.tbl",
                               std::filesystem::copy_options::overwrite_existing);
    RecordingConsole console;
    console.input = std::move(answers);
    RunSequence(console, RunRequest{});
    EXPECT_TRUE(console.errors.empty()) << console.errors.front();
  }

  TempDir dir_;
  AnswerParameters truth_;
};

TEST_P(ExampleSimulation, NoiselessDataFitBackToTheirTrueValues) {
  // One f per data file declines noise for every experiment.
  run("sim.tbl", std::deque<std::string>(truth_.dataFiles.size(), "f"));
  dir_.write("t.ans", scaledAnswerFile(dir_.read("t.ans"), 1.1f));
  // Noiseless data carry the deviation 1, so the chi-squares are tiny; the fit must not take
  // their small changes for convergence.
  std::string settings = dir_.read("nosim.tbl");
  // Finds the 1.0E-04 that follows the SMALLEST CHANGE text and replaces it with 1.0E-12, seven
  // characters for seven.
  const size_t smallest = settings.find("1.0E-04", settings.find("SMALLEST CHANGE"));
  ASSERT_NE(smallest, std::string::npos);
  dir_.write("nosim.tbl", settings.replace(smallest, 7, "1.0E-12"));
  run("nosim.tbl", {"f"});
  const AnswerParameters fitted = readParameters(dir_.read("t.ans"));
  // Fixed parameters are compared too; the tolerance is 0.1 % of the true value plus 1e-5 for
  // values near zero.
  for (const auto& [logic, value] : truth_.value)
    EXPECT_NEAR(fitted.value.at(logic), value, 1e-3f * std::fabs(value) + 1e-5f) << "logic " << logic;
}

TEST_P(ExampleSimulation, NoisyDataCarryTheLevelAndAreNeverNegative) {
  std::deque<std::string> answers;
  // Each data file is answered yes, seed 4711 and level 0.5.
  for (size_t e = 0; e < truth_.dataFiles.size(); ++e) answers.insert(answers.end(), {"t", "4711", "0.5"});
  run("sim.tbl", answers);
  for (const auto& name : truth_.dataFiles) {
    const auto rows = readRows(dir_, name);
    EXPECT_FALSE(rows.empty()) << name;
    for (const auto& r : rows) {
      EXPECT_EQ(r.sigma, 0.5f) << name;
      EXPECT_GE(r.v, 0.0f) << name;
    }
  }
}

// Test names take the folder name with each character other than a letter or digit turned into an
// underscore, so dimer-titration becomes dimer_titration.
INSTANTIATE_TEST_SUITE_P(Examples, ExampleSimulation, ::testing::ValuesIn(exampleProjects()), [](const auto& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
}  // namespace talvor
