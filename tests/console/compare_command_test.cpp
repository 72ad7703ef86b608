// Information criteria and talvor --compare on fits of simulated one-site and two-site binding
// data: the curves are computed here in double precision (speciation by bisection on the free
// ligand), noise is added with a printed seed, and each model is fitted by the kernel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "console/compare_command.h"
#include "console/json_reader.h"
#include "kernel/run/run_request.h"
#include "kernel/run/run_sequence.h"
#include "support/recording_console.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::TempDir;

constexpr double kTemperature = 291.0;
constexpr double kRt = 0.0019872 * kTemperature;  // kcal/mol
constexpr double kProtein = 10.0;                 // uM
constexpr double kSigma = 0.005;

// Protein signal of P + L = PL (overall energy g1) and P + 2L = PL2 (g2; none when g2 is NaN),
// signals 1.0, x1 and x2 of P, PL and PL2; ligand total `l` in uM.
double proteinSignal(double l, double g1, double g2, double x1, double x2) {
  const double k1 = std::exp(g1 / kRt) * 1e-6, k2 = std::isnan(g2) ? 0.0 : std::exp(g2 / kRt) * 1e-12;
  double lo = 0.0, hi = l;  // free ligand
  for (int i = 0; i < 200; ++i) {
    const double f = 0.5 * (lo + hi);
    const double p = kProtein / (1.0 + k1 * f + k2 * f * f);
    (f + k1 * p * f + 2.0 * k2 * p * f * f > l ? hi : lo) = f;
  }
  const double f = 0.5 * (lo + hi);
  const double z = 1.0 + k1 * f + k2 * f * f;
  return (1.0 + x1 * k1 * f + x2 * k2 * f * f) / z;
}

std::string modelFile(int complexes) {
  const std::string stars(75, '*');
  std::string text = "Number of Free Energy Equations:" + std::to_string(complexes) +
                     "\nNumber of Possible Species:" + std::to_string(complexes + 2) +
                     "\nNumber of Elements:2\nConcentration Scaler(3=mM,6=uM,9=nM):6\nSolver:EQS\n" + stars + "\n";
  text += "                01(01.00)(01.00)(00.00)(01.00)\n";
  if (complexes == 2) text += "                02(01.00)(02.00)(00.00)(01.00)\n";
  char line[80];
  std::snprintf(line, sizeof line, "                %02d(01.00)(00.00)(00.00)(01.00)\n", complexes + 1);
  text += line;
  std::snprintf(line, sizeof line, "                %02d(00.00)(01.00)(00.00)(01.00)\n", complexes + 2);
  text += line + stars + "\n";
  for (int i = 1; i <= complexes + 2; ++i) {
    std::snprintf(line, sizeof line, "                %02d(0.00)(0.00)(0.00)\n", i);
    text += line;
  }
  text += stars + "\n";
  for (int i = 1; i <= complexes + 2; ++i) {
    std::snprintf(line, sizeof line, "                %02d(1.00)\n", i);
    text += line;
  }
  return text;
}

std::string answerFile(int complexes) {
  const auto line = [](const char* kind, bool fix, int logic, const char* value) {
    char text[96];
    std::snprintf(text, sizeof text, "   modelm.ans %-7s%-15s%02d  %02d       %s\n", kind, fix ? "fix" : "", logic,
                  logic, value);
    return std::string(text);
  };
  std::string block = " -------parameter type-  P  L   ---logic #---  ---initial value---\n";
  int logic = 0;
  block += line("deltaG", false, ++logic, "6.5");
  if (complexes == 2) block += line("deltaG", false, ++logic, "11.0");
  block += line("Xval", false, ++logic, "1.4");
  if (complexes == 2) block += line("Xval", false, ++logic, "1.8");
  block += line("Xval", true, ++logic, "1.0");
  block += line("Xval", true, ++logic, "1.0");
  return " Total number of experiments = 1\n Data type:TIMEGS\n Filename:binding.dat\n" + block + " " +
         std::string(65, '-') +
         "\n grstate parameters follow:\n"
         " obspr 00 00 lig1  0010.000000 0000.000000 0000.000000 0000.000000 0000.000000\n 291.00\n";
}

// Data of the given truth with Gaussian noise, 24 ligand totals from 0.5 to 2000 uM.
std::string dataFile(double g2, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, kSigma);
  std::string text;
  for (int i = 0; i < 24; ++i) {
    const double l = 0.5 * std::pow(4000.0, i / 23.0);
    char line[80];
    std::snprintf(line, sizeof line, "%.6g %.7f %.4f\n", l, proteinSignal(l, 7.0, g2, 1.5, 2.0) + noise(random),
                  kSigma);
    text += line;
  }
  return text;
}

// Fits `complexes` complexes to `data` in dir/name; returns the folder.
std::filesystem::path fit(const TempDir& dir, const std::string& name, int complexes, const std::string& data) {
  const std::filesystem::path folder = dir.path() / name;
  std::filesystem::create_directory(folder);
  dir.write(name + "/modelm.ans", modelFile(complexes));
  dir.write(name + "/t.ans", answerFile(complexes));
  dir.write(name + "/binding.dat", data);
  std::filesystem::copy_file(std::filesystem::path(TALVOR_SOURCE_DIR) / "examples/settings/nosim.tbl",
                             folder / "global.tbl");
  std::filesystem::current_path(folder);
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  std::filesystem::current_path(dir.path());
  EXPECT_TRUE(console.saw("Return from global KERNEL")) << name;
  return folder;
}

JsonValue summaryOf(const std::filesystem::path& folder) {
  std::ifstream in(folder / "t.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  JsonValue json;
  std::string error;
  EXPECT_TRUE(parseJson(text, json, error)) << error;
  return json;
}

std::string compareOutput(const std::vector<std::string>& paths, int& code) {
  std::FILE* out = std::tmpfile();
  code = runCompare(paths, out, out);
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  std::fclose(out);
  return text;
}

TEST(InformationCriteria, EqualAnIndependentCalculationFromTheDataAndTheResiduals) {
  TempDir dir;
  const unsigned seed = 20261213;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  const std::string data = dataFile(12.0, seed);
  const JsonValue json = summaryOf(fit(dir, "two", 2, data));
  const JsonValue& info = json["information"];
  // n and k from the data and the answer file; S from t.res's chi-square and degrees of freedom.
  const double n = 24, k = 4;
  EXPECT_EQ(info["points"].number, n);
  EXPECT_EQ(info["free_parameters"].number, k);
  const double s = json["chisquare"].number * json["degrees_of_freedom"].number;
  EXPECT_NEAR(info["sum_of_squares"].number, s, 1e-4 * s);
  const double logL = -0.5 * s - n * std::log(kSigma * std::sqrt(2.0 * std::numbers::pi));
  EXPECT_NEAR(info["log_likelihood"].number, logL, 1e-4 * std::fabs(logL));
  EXPECT_NEAR(info["aic"].number, 2 * k - 2 * logL, 1e-4 * std::fabs(logL));
  EXPECT_NEAR(info["aicc"].number, 2 * k - 2 * logL + 2 * k * (k + 1) / (n - k - 1), 1e-4 * std::fabs(logL));
  EXPECT_NEAR(info["bic"].number, k * std::log(n) - 2 * logL, 1e-4 * std::fabs(logL));
}

struct ComparisonCase {
  const char* name;
  double g2;  // NaN: the data have one site
  bool twoSitesPreferred;
};

class Comparison : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(Comparison, PrefersTheModelTheDataWereMadeWith) {
  const ComparisonCase& c = GetParam();
  const unsigned seed = 11;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  TempDir dir;
  const std::string data = dataFile(c.g2, seed);
  const auto one = fit(dir, "one", 1, data), two = fit(dir, "two", 2, data);
  int code = -1;
  const std::string table = compareOutput({one.string(), two.string()}, code);
  ASSERT_EQ(code, 0) << table;
  const JsonValue a = summaryOf(one)["information"], b = summaryOf(two)["information"];
  EXPECT_EQ(b["aicc"].number < a["aicc"].number, c.twoSitesPreferred) << table;
  const std::string verdict = c.twoSitesPreferred ? "the extra parameters are supported at 95 %"
                                                  : "the extra parameters are not supported at 95 %";
  EXPECT_NE(table.find("1 in 2: F = "), std::string::npos) << table;
  EXPECT_NE(table.find(verdict), std::string::npos) << table;
}

INSTANTIATE_TEST_SUITE_P(SimulatedBinding, Comparison,
                         ::testing::Values(ComparisonCase{"TwoSiteData", 12.0, true},
                                           ComparisonCase{"OneSiteData", std::nan(""), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Comparison, RefusesFitsOfDifferentData) {
  TempDir dir;
  const auto one = fit(dir, "one", 1, dataFile(12.0, 1)), two = fit(dir, "two", 2, dataFile(12.0, 2));
  int code = 0;
  const std::string message = compareOutput({one.string(), two.string()}, code);
  EXPECT_EQ(code, 2);
  EXPECT_NE(message.find("the fits are not of the same data: the data file binding.dat of experiment 1 differs"),
            std::string::npos)
      << message;
  EXPECT_NE(compareOutput({one.string()}, code).find("name two or more"), std::string::npos);
  EXPECT_NE(compareOutput({one.string(), (dir.path() / "none").string()}, code).find("cannot read the fit summary"),
            std::string::npos);
}

}  // namespace
}  // namespace talvor
