// The library as the desktop program uses it: loaded by path, called with eight arguments in a
// folder that holds the settings table, the answer file, the model file and the data.
//
// The project is a one-element dimer, 2 M = D, observed by the protein signal. Its model values
// have a closed form: with K = exp(dG / RT), RT = 291 / 503.2206 kcal/mol, and total C (mol/L),
// the monomer is M = (sqrt(1 + 8 K C) - 1) / (4 K) and the signal is XD (1 - M / C) + XM M / C.

#include "library/talvorg.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/base/fixed_format.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::TempDir;
using Entry = void (*)(int32_t*, double*, int32_t*, int32_t*, int32_t*, int32_t*, double*, double*);

Entry entry() {
  static Entry loaded = [] {
    void* handle = dlopen(TALVORG_PATH, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    return handle == nullptr ? nullptr : reinterpret_cast<Entry>(dlsym(handle, "talvorg"));
  }();
  return loaded;
}

// The status routine beside the entry, from the same library.
TalvorgStatusEntry statusEntry() {
  static TalvorgStatusEntry loaded = [] {
    void* handle = dlopen(TALVORG_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle == nullptr ? nullptr : reinterpret_cast<TalvorgStatusEntry>(dlsym(handle, "talvorg_last_status"));
  }();
  return loaded;
}

int32_t lastStatus(std::string& text) {
  std::array<char, 4096> buffer{};
  const int32_t code = statusEntry()(buffer.data(), static_cast<int32_t>(buffer.size()));
  text = buffer.data();
  return code;
}

constexpr float kTrueEnergy = 7.5f;
constexpr float kTrueDimerSignal = 1.8f;
constexpr float kMonomerSignal = 1.0f;
const std::vector<float> kConcentrations = {0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 5.0f, 7.0f, 9.0f, 12.0f, 16.0f, 20.0f};

double dimerSignal(double energy, double dimerSignal, double micromolar) {
  const double k = std::exp(energy * 503.2206 / 291.0);
  const double c = micromolar * 1e-6;
  const double m = (std::sqrt(1.0 + 8.0 * k * c) - 1.0) / (4.0 * k);
  return dimerSignal * (1.0 - m / c) + kMonomerSignal * m / c;
}

std::string settingsTable(bool simulation) {
  return std::string(
             "GLOBAL ANALYSIS SETTINGS TABLE\n"
             "Switches: T or t = true, F or f = false, blank = false, one character in the value column.\n"
             "Numbers: only the value columns are read; write reals with a decimal point.\n"
             "\n\n\n"
             "LOGICAL\n"
             "DEBUG = F\n"
             "TRACE = F\n"
             "SIMULATION = ") +
         (simulation ? "T" : "F") +
         "\n"
         "FORWARD DIFFERENCE DERIVATIVES  F\n"
         "FREQUENCY DEPENDENT WEIGHTING   F\n"
         "AUTOMATIC MODE OF ANALYSIS (BATCH)     F\n"
         "PRINT INTERMEDIATE RESULTS       F\n"
         "GRAPH OUT DERIVATIVES                       F\n"
         "WINDOW GRAPHICS MODE                                              F\n"
         "FX. INTENSITY WEIGHTING                                           T\n"
         "PARAMETER\n"
         "STD.DEV. IN PHASE                               0.2\n"
         "STD.DEV. IN MODULATION                             0.004\n"
         "THRESHOLD FOR SINGULAR VALUES                   1.0E-06\n"
         "INITIAL VALUE OF FLAMDE                    0.01\n"
         "MAXIMUM # OF ITERATIONS         50\n"
         "SMALLEST CHANGE IN CHISQUARE                                   1.0E-06\n"
         "NUMERICAL DERIVATIVES EPSILON                                 1.0E-03\n"
         "INTEGRATION TOLERANCE FOR PHASE                              1.0E-04\n"
         "INTEGRATION TOLERANCE FOR MOD.                              1.0E-04\n"
         "MAXIMUM NUMBER OF TOTAL ITERATIONS         99\n"
         "GAUSSIAN DISTR. INTEG. LIMITS                                           3.0\n"
         "LORENTZIAN DISTR. INTEG. LIMITS                                  10.0\n"
         "GAMMA DISTR. INTEG. LIMITS                                 5.0\n"
         "TIME DOMAIN TOLERANCE LIMITS                                           1.0E-04\n";
}

// The answer file as the desktop program writes it, CR LF line ends included.
std::string answerFile(float energy, float dimer) {
  char line[128];
  std::string text = " Total number of experiments = 1\r\n Data type:TIMEGS\r\n Filename:dimer.dat\r\n";
  text += " -------parameter type-  P  L   ---logic #---  ---initial value---\r\n";
  std::snprintf(line, sizeof line, "       tm.ans deltaG                 01  01       %.4f\r\n", energy);
  text += line;
  std::snprintf(line, sizeof line, "       tm.ans Xval                   02  02       %.4f\r\n", dimer);
  text += line;
  text += "       tm.ans Xval   fix             03  03       1.0\r\n";
  text += " " + std::string(65, '-') + "\r\n";
  text += " grstate parameters follow:\r\n";
  text += " obspr 00 00 prot  0000.000000 0000.000000 0000.000000 0000.000000 0000.000000\r\n 291.00\r\n";
  return text;
}

const char* const kModelFile =
    "Number of Free Energy Equations:1\r\n"
    "Number of Possible Species:2\r\n"
    "Number of Elements:1\r\n"
    "Concentration Scaler(3=mM,6=uM,9=nM):6\r\n"
    "Solver:EQS\r\n"
    "***************************************************************************\r\n"
    "                01(02.00)(00.00)(00.00)(01.00)\r\n"
    "                02(01.00)(00.00)(00.00)(01.00)\r\n"
    "***************************************************************************\r\n"
    "                01(0.00)(0.00)(0.00)\r\n"
    "                02(0.00)(0.00)(0.00)\r\n"
    "***************************************************************************\r\n"
    "                01(1.00)\r\n"
    "                02(1.00)\r\n";

std::string abscissaFile() {
  std::string text;
  for (float c : kConcentrations) text += (ListLine() << c).str() + "\r\n";
  return text;
}

// A number read as the desktop program reads a column window.
float windowNumber(const std::string& line, int first, int last) {
  std::string field = columns(line, first, last);
  const size_t a = field.find_first_not_of(' ');
  float v = 0.0f;
  EXPECT_NE(a, std::string::npos) << line;
  if (a == std::string::npos) return v;
  field = field.substr(a, field.find_last_not_of(' ') - a + 1);
  EXPECT_TRUE(parseFreeReal(field, v)) << line;
  return v;
}

// One call with the arguments the desktop program passes.
struct Call {
  int32_t seed = 0;
  double noise = 0.0;
  int32_t count = 1;
  std::array<int32_t, 20> logic{};
  std::array<int32_t, 20> field{};
  int32_t mode = 0;
  std::array<double, 60> ranges{};
  std::array<double, 200> levels{};

  void run() { entry()(&seed, &noise, &count, logic.data(), field.data(), &mode, ranges.data(), levels.data()); }
};

struct Row {
  float x = 0.0f, y = 0.0f, sigma = 0.0f;
};

std::vector<Row> dataRows(const TempDir& dir) {
  std::istringstream in(dir.read("dimer.dat"));
  std::vector<Row> rows;
  for (std::string a, b, c; in >> a >> b >> c;) {
    Row r;
    EXPECT_TRUE(parseFreeReal(a, r.x) && parseFreeReal(b, r.y) && parseFreeReal(c, r.sigma));
    rows.push_back(r);
  }
  return rows;
}

// Fitted values from the rewritten answer file: logic number -> value (columns 36..38, 49..62).
std::map<int, float> answerValues(const TempDir& dir) {
  std::map<int, float> values;
  std::istringstream in(dir.read("t.ans"));
  for (std::string line; std::getline(in, line);) {
    stripCarriageReturn(line);
    if (line.find("tm.ans") == std::string::npos) continue;
    int64_t logic = 0;
    float value = 0.0f;
    if (readFixedInt(columns(line, 36, 38), logic) && readFixedReal(columns(line, 49, 62), 0, value))
      values[static_cast<int>(logic)] = value;
  }
  return values;
}

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(entry(), nullptr);
    dir_.write("tm.ans", kModelFile);
    dir_.write("dimer.dat", abscissaFile());
  }

  void simulate(int32_t seed, double noise) {
    dir_.write("global.tbl", settingsTable(true));
    dir_.write("t.ans", answerFile(kTrueEnergy, kTrueDimerSignal));
    Call call;
    call.seed = seed;
    call.noise = noise;
    call.run();
  }

  void analyse(float energy, float dimer) {
    dir_.write("global.tbl", settingsTable(false));
    dir_.write("t.ans", answerFile(energy, dimer));
    Call call;
    call.run();
  }

  bool clean() const { return std::filesystem::exists(dir_.path() / "error.txt") && dir_.read("error.txt").empty(); }

  TempDir dir_;
};

TEST_F(Library, SimulationWithoutNoiseIsTheModelAndFitsBackToTheTruth) {
  simulate(0, 0.5);
  ASSERT_TRUE(clean()) << dir_.read("error.txt");
  EXPECT_NE(dir_.read("output.txt").find("Simulation complete."), std::string::npos);
  const auto rows = dataRows(dir_);
  ASSERT_EQ(rows.size(), kConcentrations.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_FLOAT_EQ(rows[i].x, kConcentrations[i]);
    EXPECT_NEAR(rows[i].y, dimerSignal(kTrueEnergy, kTrueDimerSignal, kConcentrations[i]), 1e-4);
    EXPECT_FLOAT_EQ(rows[i].sigma, 1.0f);  // no noise level: a usable deviation all the same
  }
  EXPECT_FALSE(dir_.read("xval.res").empty());

  analyse(6.5f, 1.4f);
  ASSERT_TRUE(clean()) << dir_.read("error.txt");
  const auto fitted = answerValues(dir_);
  EXPECT_NEAR(fitted.at(1), kTrueEnergy, 1e-3);
  EXPECT_NEAR(fitted.at(2), kTrueDimerSignal, 1e-3);
  EXPECT_EQ(fitted.at(3), kMonomerSignal);
  EXPECT_FALSE(dir_.read("t.res").empty());
  EXPECT_FALSE(dir_.read("t.tmp").empty());
}

TEST_F(Library, NoisySimulationFollowsTheReferenceDeviates) {
  // The first deviates of the published normal generator for seed 12345 (reference table).
  std::ifstream table(std::string(TALVOR_REFERENCE_DIR) + "/vectors/ran1-gasdev.tsv");
  std::vector<float> normal;
  for (std::string line; std::getline(table, line);)
    if (line.rfind("12345\tnormal\t", 0) == 0) {
      std::istringstream row(line);
      std::string seed, stream, index, hex;
      row >> seed >> stream >> index >> hex;
      normal.push_back(std::strtof(hex.c_str(), nullptr));
    }
  ASSERT_GE(normal.size(), kConcentrations.size());

  simulate(12345, 0.5);
  ASSERT_TRUE(clean()) << dir_.read("error.txt");
  const auto rows = dataRows(dir_);
  ASSERT_EQ(rows.size(), kConcentrations.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const double model = dimerSignal(kTrueEnergy, kTrueDimerSignal, kConcentrations[i]);
    EXPECT_FLOAT_EQ(rows[i].sigma, 0.5f);
    EXPECT_GE(rows[i].y, 0.0f);
    const double expected = model + 0.5 * normal[i];
    EXPECT_NEAR(rows[i].y, expected < 0.0 ? model : expected, 1e-3) << i;
  }
}

TEST_F(Library, ConfidenceScanOfTwoParameters) {
  simulate(7, 0.02);
  analyse(kTrueEnergy, kTrueDimerSignal);
  ASSERT_TRUE(clean()) << dir_.read("error.txt");
  const auto best = answerValues(dir_);

  dir_.write("global.tbl", settingsTable(false));
  Call call;
  call.mode = 1;
  call.count = 2;
  call.logic = {1, 2};
  call.field = {1, 2};
  const double grid[2][3] = {{7.3, 7.75, 0.1}, {1.7, 1.92, 0.05}};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) call.ranges[static_cast<size_t>(3 * i + k)] = grid[i][k];
  call.run();
  ASSERT_TRUE(clean()) << dir_.read("error.txt");

  // Both levels in the experiment's row, the upper one higher; no other row touched.
  EXPECT_GT(call.levels[0], 0.0);
  EXPECT_GT(call.levels[100], call.levels[0]);
  EXPECT_EQ(call.levels[1], 0.0);
  EXPECT_EQ(call.levels[101], 0.0);

  std::vector<std::string> con, cov;
  {
    std::istringstream in(dir_.read("t.con"));
    for (std::string l; std::getline(in, l);) con.push_back(l);
    std::istringstream in2(dir_.read("t.cov"));
    for (std::string l; std::getline(in2, l);) cov.push_back(l);
  }
  // Five grid values per parameter, each block closed by dashes.
  ASSERT_EQ(con.size(), 12u);
  size_t line = 0;
  for (int i = 0; i < 2; ++i) {
    float minimum = 1e30f;
    for (int k = 0; k < 5; ++k, ++line) {
      const float value = windowNumber(con[line], 34, 48);
      const float chi = windowNumber(con[line], 49, 63);
      EXPECT_NEAR(value, grid[i][0] + k * grid[i][2], 1e-4);
      EXPECT_GT(chi, 0.0f);
      minimum = std::min(minimum, chi);
    }
    EXPECT_NE(con[line++].find("---"), std::string::npos);
    // The best fit lies inside both grids: no grid point beats the level of the fit by much.
    EXPECT_LT(minimum, call.levels[100]);
  }
  // Three parameters: names, dashes, one vector line per point, a closing line per parameter.
  ASSERT_EQ(cov.size(), 3u + 1u + 5u + 1u + 5u + 1u);
  EXPECT_NE(cov[9].find("Confidence interval on parameter = "), std::string::npos);
  EXPECT_EQ(windowNumber(cov[4], 27, 38), 1.0f);
  EXPECT_NEAR(windowNumber(cov[4], 1, 12), grid[0][0], 1e-5);
  EXPECT_NEAR(best.at(1), kTrueEnergy, 0.1);
}

TEST_F(Library, MissingAnswerFileIsReportedAndTheNextCallWorks) {
  dir_.write("global.tbl", settingsTable(false));
  Call call;
  call.run();
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "error.txt"));
  EXPECT_NE(dir_.read("error.txt").find("t.ans"), std::string::npos) << dir_.read("error.txt");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "t.ans"));

  simulate(0, 0.0);
  analyse(6.5f, 1.4f);
  EXPECT_TRUE(clean()) << dir_.read("error.txt");
  EXPECT_NEAR(answerValues(dir_).at(1), kTrueEnergy, 1e-3);
}

TEST_F(Library, TwoCallsInOneProcessGiveTheSameFiles) {
  std::string first[4];
  for (int round = 0; round < 2; ++round) {
    dir_.write("dimer.dat", abscissaFile());
    simulate(987654, 0.05);
    const std::string data = dir_.read("dimer.dat");
    const std::string xval = dir_.read("xval.res");
    analyse(7.0f, 1.5f);
    const std::string results[4] = {data, xval, dir_.read("t.ans"), dir_.read("t.tmp")};
    for (int k = 0; k < 4; ++k) {
      if (round == 0)
        first[k] = results[k];
      else
        EXPECT_EQ(results[k], first[k]) << "file " << k;
    }
  }
  EXPECT_TRUE(clean()) << dir_.read("error.txt");
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

// The caller learns each call's outcome from the status routine, also where no file could be
// written to tell it: a clean run, a run with errors, and a folder that takes no output.txt.
TEST_F(Library, StatusRoutineReportsTheLastCall) {
  ASSERT_NE(statusEntry(), nullptr);
  std::string text;
  simulate(0, 0.0);
  EXPECT_EQ(lastStatus(text), TALVORG_STATUS_OK) << text;
  EXPECT_EQ(text, "");

  std::filesystem::remove(dir_.path() / "t.ans");
  Call call;
  call.run();
  EXPECT_EQ(lastStatus(text), TALVORG_STATUS_ERROR);
  EXPECT_EQ(text, dir_.read("error.txt"));
  EXPECT_NE(text.find("t.ans"), std::string::npos) << text;

  // A folder where output.txt cannot be created: nothing runs, and only the status tells.
  std::filesystem::remove(dir_.path() / "output.txt");
  std::filesystem::create_directory(dir_.path() / "output.txt");
  call.run();
  EXPECT_EQ(lastStatus(text), TALVORG_STATUS_NO_FILES);
  EXPECT_NE(text.find("Error in creating output.txt and error.txt in " + dir_.path().string()), std::string::npos)
      << text;
  // error.txt could be made: it carries the reason too.
  EXPECT_EQ(dir_.read("error.txt"), text);

  // A short buffer gets the start of the text and its end mark.
  std::array<char, 6> small{};
  small.fill('x');
  EXPECT_EQ(statusEntry()(small.data(), static_cast<int32_t>(small.size())), TALVORG_STATUS_NO_FILES);
  EXPECT_EQ(std::string(small.data()), text.substr(0, 5));
  EXPECT_EQ(statusEntry()(nullptr, 0), TALVORG_STATUS_NO_FILES);
}

// Under a file-size limit the caller's process survives the call: the failed write is in the
// status, the earlier result file is whole, and the caller's signal handling is its own again.
TEST_F(Library, FileSizeLimitFailsTheWriteNotTheCaller) {
  dir_.write("global.tbl", settingsTable(false));
  dir_.write("t.ans", answerFile(6.5f, 1.4f));
  simulate(0, 0.0);
  dir_.write("global.tbl", settingsTable(false));
  dir_.write("t.res", "earlier result file\n");
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    rlimit limit{300, 300};
    setrlimit(RLIMIT_FSIZE, &limit);
    Call call;
    call.run();
    std::string text;
    const bool reported = lastStatus(text) == TALVORG_STATUS_ERROR && text.find("File too large") != std::string::npos;
    struct sigaction now {};
    sigaction(SIGXFSZ, nullptr, &now);
    _exit(reported && now.sa_handler == SIG_DFL ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the caller was killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir_.read("t.res"), "earlier result file\n");
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

template <typename T>
T routine(const char* name) {
  void* handle = dlopen(TALVORG_PATH, RTLD_NOW | RTLD_LOCAL);
  return handle == nullptr ? nullptr : reinterpret_cast<T>(dlsym(handle, name));
}

TalvorgSetProgressEntry setProgress() { return routine<TalvorgSetProgressEntry>("talvorg_set_progress"); }
TalvorgCancelEntry cancel() { return routine<TalvorgCancelEntry>("talvorg_cancel"); }

// Every report a call makes; a scan's grid values to cancel at, when given.
struct Reports {
  std::vector<TalvorgProgress> all;
  int cancelParameter = 0;
  int cancelPoint = 0;
  static void record(const TalvorgProgress* p, void* user) {
    auto* self = static_cast<Reports*>(user);
    self->all.push_back(*p);
    if (self->cancelParameter != 0 && p->scan_parameter == self->cancelParameter && p->scan_point == self->cancelPoint)
      cancel()();
  }
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Scans of the dimer's two free parameters, fitted first in the same call as the desktop program
// does; `step` sets how many grid values each parameter gets.
class LibraryScan : public Library {
 protected:
  void SetUp() override {
    Library::SetUp();
    ASSERT_NE(setProgress(), nullptr);
    ASSERT_NE(cancel(), nullptr);
    simulate(7, 0.02);
    dir_.write("global.tbl", settingsTable(false));
    dir_.write("t.ans", answerFile(kTrueEnergy, kTrueDimerSignal));
  }
  void TearDown() override { setProgress()(nullptr, nullptr); }

  // Every scan starts from the same answer file, not from the last call's fitted values.
  Call scan(double energyStep, double signalStep) {
    dir_.write("t.ans", answerFile(kTrueEnergy, kTrueDimerSignal));
    Call call;
    call.mode = 1;
    call.count = 2;
    call.logic = {1, 2};
    call.field = {1, 2};
    const double grid[2][3] = {{7.3, 7.75, energyStep}, {1.7, 1.92, signalStep}};
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 3; ++k) call.ranges[static_cast<size_t>(3 * i + k)] = grid[i][k];
    call.run();
    return call;
  }

  bool exists(const char* name) const { return std::filesystem::exists(dir_.path() / name); }

  // True when the folder holds no temporary file of an unfinished replacement.
  bool noTemporaries() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      if (entry.path().filename().string()[0] == '.') return false;
    return true;
  }
};

// The progress reports themselves, and a routine that removes itself, are tried from C in
// talvorg_c_test.c.

// Cancelled at the second parameter's second grid value: the first parameter's limits are
// given, the second's are not, and both t.lim and t.json say that the scan was stopped.
TEST_F(LibraryScan, CancelledScanSaysItStoppedAndGivesOnlyFinishedLimits) {
  Reports reports;
  reports.cancelParameter = 2;
  reports.cancelPoint = 2;
  setProgress()(&Reports::record, &reports);
  scan(0.1, 0.05);
  std::string text;
  EXPECT_EQ(lastStatus(text), TALVORG_STATUS_STOPPED) << text;
  EXPECT_NE(dir_.read("output.txt").find("Confidence interval analysis stopped on request."), std::string::npos);
  EXPECT_EQ(dir_.read("output.txt").find("Confidence interval analysis complete."), std::string::npos);

  const auto lim = lines(dir_.read("t.lim"));
  // The specified and the four standard levels of the first parameter only, then the stop.
  ASSERT_EQ(lim.size(), 7u) << dir_.read("t.lim");
  EXPECT_EQ(lim[0].rfind("1 0.67 ", 0), 0u) << lim[0];
  EXPECT_EQ(lim[1].rfind("1 0.9772 ", 0), 0u) << lim[1];
  for (size_t k = 2; k < 6; ++k) EXPECT_EQ(lim[k].rfind("1 0.", 0), 0u) << lim[k];
  EXPECT_EQ(lim[6], "stopped");

  const std::string json = dir_.read("t.json");
  EXPECT_NE(json.find("\n  \"scan_stopped\": true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"logic\": 1,"), std::string::npos);
  const size_t limits = json.find("\"limits\"");
  ASSERT_NE(limits, std::string::npos);
  EXPECT_EQ(json.find("\"logic\": 2,", limits), std::string::npos) << "an unfinished parameter has limits";
  // The second parameter's block holds whole points up to the stop, closed by its dashes.
  const auto con = lines(dir_.read("t.con"));
  ASSERT_GE(con.size(), 8u);
  EXPECT_EQ(con.back(), std::string(47, '-'));
}

// A system that refuses threads (a start refused by the test hook: process limits do not bind
// root) leaves the scan to the threads it could start, or to the calling thread, with the same
// files as a scan on all of them.
TEST_F(LibraryScan, ScanWhoseThreadsCannotStartRunsOnFewerWithTheSameFiles) {
  setenv("TALVOR_THREADS", "3", 1);
  scan(0.1, 0.05);
  std::string text;
  ASSERT_EQ(lastStatus(text), TALVORG_STATUS_OK) << text;
  const std::string threaded[3] = {dir_.read("t.con"), dir_.read("t.cov"), dir_.read("t.lim")};
  EXPECT_FALSE(threaded[0].empty());
  for (const char* started : {"0", "1"}) {
    SCOPED_TRACE(started);
    setenv("TALVOR_THREAD_START_LIMIT", started, 1);
    scan(0.1, 0.05);
    EXPECT_EQ(lastStatus(text), TALVORG_STATUS_OK) << text;
    EXPECT_EQ(dir_.read("t.con"), threaded[0]);
    EXPECT_EQ(dir_.read("t.cov"), threaded[1]);
    EXPECT_EQ(dir_.read("t.lim"), threaded[2]);
  }
  unsetenv("TALVOR_THREAD_START_LIMIT");
  unsetenv("TALVOR_THREADS");
}

// Under a file-size limit that the fit's files keep but the confidence file does not, the scan
// fails by name with a status that is not OK, leaves none of its three files (the fit's stay),
// and no temporary file.
TEST_F(LibraryScan, ScanUnderAFileSizeLimitLeavesNoPartOfItsFiles) {
  scan(0.005, 0.005);  // about 90 and 45 grid values: the confidence file outgrows the fit's
  std::string text;
  ASSERT_EQ(lastStatus(text), TALVORG_STATUS_OK) << text;
  uintmax_t largest = 0;
  for (const char* name : {"t.tmp", "t.res", "t.dis", "t.json", "t.ans"})
    largest = std::max(largest, std::filesystem::file_size(dir_.path() / name));
  const uintmax_t con = std::filesystem::file_size(dir_.path() / "t.con");
  ASSERT_GT(con, largest + 1000);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // Enough for the fit's files; output.txt, which grows with the scan's lines, is cut at the
    // limit, and the status tells what happened.
    rlimit limit{largest + 500, largest + 500};
    setrlimit(RLIMIT_FSIZE, &limit);
    scan(0.005, 0.005);
    std::string status;
    const int32_t code = lastStatus(status);
    _exit(code == TALVORG_STATUS_ERROR && status.find("t.con") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << dir_.read("error.txt");
  EXPECT_FALSE(exists("t.con"));
  EXPECT_FALSE(exists("t.cov"));
  EXPECT_FALSE(exists("t.lim"));
  EXPECT_TRUE(exists("t.tmp"));
  EXPECT_TRUE(noTemporaries());
}

// A new analysis (of changed data, say) makes the last scan's limits wrong: they are gone.
TEST_F(LibraryScan, NewAnalysisAfterAScanLeavesNoStaleLimits) {
  scan(0.1, 0.05);
  ASSERT_TRUE(exists("t.lim") && exists("t.con") && exists("t.cov"));
  analyse(7.0f, 1.5f);
  std::string text;
  EXPECT_EQ(lastStatus(text), TALVORG_STATUS_OK) << text;
  EXPECT_FALSE(exists("t.lim"));
  EXPECT_FALSE(exists("t.con"));
  EXPECT_FALSE(exists("t.cov"));
  EXPECT_EQ(dir_.read("t.json").find("limits"), std::string::npos);
}

// A killed run's temporary files are removed by the next run in the folder; a user's hidden
// file that only looks similar stays.
TEST_F(LibraryScan, StaleTemporariesOfAKilledRunAreRemoved) {
  dir_.write(".t.res.talvor-a1B2c3", "half a result file");
  dir_.write(".t.con.talvor-Zz9yY8", "half a scan");
  dir_.write(".profile", "the user's");
  analyse(7.0f, 1.5f);
  EXPECT_FALSE(exists(".t.res.talvor-a1B2c3"));
  EXPECT_FALSE(exists(".t.con.talvor-Zz9yY8"));
  EXPECT_TRUE(exists(".profile"));
}

// Progress of the refits after the fit; asks for a cancel once `cancelAt` refits have ended.
struct RefitWatch {
  int lastRefit = 0;
  int refits = 0;
  int cancelAt = 0;
  static void report(const TalvorgProgress* p, void* user) {
    auto* watch = static_cast<RefitWatch*>(user);
    watch->lastRefit = std::max(watch->lastRefit, static_cast<int>(p->refit));
    watch->refits = std::max(watch->refits, static_cast<int>(p->refits));
    if (watch->cancelAt > 0 && p->refit >= watch->cancelAt) routine<TalvorgCancelEntry>("talvorg_cancel")();
  }
};

TEST_F(Library, MonteCarloAndMultistartRoutinesWriteTheirBlocksReportProgressAndStopOnCancel) {
  simulate(7, 0.02);
  dir_.write("global.tbl", settingsTable(false));
  dir_.write("t.ans", answerFile(kTrueEnergy, kTrueDimerSignal));
  const auto setProgress = routine<TalvorgSetProgressEntry>("talvorg_set_progress");
  const auto monteCarlo = routine<TalvorgMonteCarloEntry>("talvorg_monte_carlo");
  const auto multistart = routine<TalvorgMultistartEntry>("talvorg_multistart");
  ASSERT_NE(monteCarlo, nullptr);
  ASSERT_NE(multistart, nullptr);

  RefitWatch watch;
  setProgress(&RefitWatch::report, &watch);
  int32_t samples = 40, seed = 5, method = 0;
  monteCarlo(&samples, &seed, &method);
  ASSERT_TRUE(clean()) << dir_.read("error.txt");
  EXPECT_NE(dir_.read("t.json").find("\"monte_carlo\": {"), std::string::npos);
  const std::string mc = dir_.read("t.mc");
  EXPECT_EQ(std::count(mc.begin(), mc.end(), '\n'), 41);
  EXPECT_EQ(watch.refits, 40);
  EXPECT_EQ(watch.lastRefit, 40);

  // A cancel during the refits keeps the samples made and says so.
  watch = RefitWatch{};
  watch.cancelAt = 5;
  samples = 100000;
  monteCarlo(&samples, &seed, &method);
  EXPECT_NE(dir_.read("output.txt").find("Monte Carlo stopped on request: the samples made are kept."),
            std::string::npos);
  EXPECT_NE(dir_.read("t.json").find("\"stopped\": true"), std::string::npos);

  watch = RefitWatch{};
  int32_t starts = 8;
  multistart(&starts, &seed);
  setProgress(nullptr, nullptr);
  ASSERT_TRUE(clean()) << dir_.read("error.txt");
  EXPECT_NE(dir_.read("t.json").find("\"better_minimum_found\": false"), std::string::npos);
  EXPECT_EQ(watch.refits, 8);
}

}  // namespace
}  // namespace talvor

namespace talvor {
namespace {

TEST_F(Library, CompareRoutineTabulatesSummariesOfTheSameDataAndNamesAMissingOne) {
  simulate(7, 0.02);
  analyse(kTrueEnergy, kTrueDimerSignal);
  ASSERT_TRUE(clean()) << dir_.read("error.txt");
  dir_.write("copy.json", dir_.read("t.json"));
  const auto compare = routine<TalvorgCompareEntry>("talvorg_compare");
  ASSERT_NE(compare, nullptr);
  const std::string same = (dir_.path() / "t.json").string(), copy = (dir_.path() / "copy.json").string();
  const std::string missing = (dir_.path() / "none.json").string();
  std::array<char, 8192> text{};
  const char* both[] = {same.c_str(), copy.c_str()};
  EXPECT_EQ(compare(both, 2, text.data(), static_cast<int32_t>(text.size())), 0);
  EXPECT_NE(std::string(text.data()).find("Comparison of 2 fits of the same data"), std::string::npos) << text.data();
  const char* withMissing[] = {same.c_str(), missing.c_str()};
  EXPECT_EQ(compare(withMissing, 2, text.data(), static_cast<int32_t>(text.size())), 2);
  EXPECT_EQ(std::string(text.data()), "cannot read the fit summary " + missing + ".");
}

}  // namespace
}  // namespace talvor
