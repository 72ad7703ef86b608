// Information criteria and talvor --compare on fits of simulated one-site and two-site binding
// data (computed in the test, noise from a printed seed), each model fitted by the kernel.

#include "console/compare_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "kernel/run/json_reader.h"
#include "kernel/run/run_request.h"
#include "kernel/run/run_sequence.h"
#include "support/fit_summary_json.h"
#include "support/recording_console.h"
#include "support/simulated_binding.h"
#include "support/temp_dir.h"

namespace talvor {
namespace {

using testing::RecordingConsole;
using testing::readText;
using testing::summaryOf;
using testing::TempDir;

// Data of the given second energy with a first of 7.0.
std::string dataFile(double g2, unsigned seed) { return testing::bindingDataFile(7.0, g2, seed); }

// Fits `complexes` complexes to `data` in dir/name; returns the folder.
std::filesystem::path fit(const TempDir& dir, const std::string& name, int complexes, const std::string& data) {
  // Each fit gets its own subfolder of the temporary directory, so the one-site and two-site fits
  // of one data set never share result files.
  const std::filesystem::path folder = dir.path() / name;
  std::filesystem::create_directory(folder);
  dir.write(name + "/modelm.ans", testing::bindingModelFile(complexes));
  dir.write(name + "/t.ans", testing::bindingAnswerFile(complexes));
  dir.write(name + "/binding.dat", data);
  std::filesystem::copy_file(std::filesystem::path(TALVOR_SOURCE_DIR) / "examples/settings/nosim.tbl",
                             folder / "global.tbl");
  // The run is made with the fit folder as the current directory, and the temporary directory is
  // restored before the check, so the next fit or comparison starts from the same place.
  std::filesystem::current_path(folder);
  RecordingConsole console;
  RunSequence(console, RunRequest{});
  std::filesystem::current_path(dir.path());
  // This line is the sign of a run that finished; the check is non-fatal, so the folder is still
  // returned and a later summary read reports any further damage.
  EXPECT_TRUE(console.saw("Return from global KERNEL")) << name;
  return folder;
}

std::string compareOutput(const std::vector<std::string>& paths, int& code) {
  // One temporary file takes both of runCompare's streams, so the table and any refusal come back
  // as one text in the order written; the rewind is needed before reading it back.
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
  // A fixed seed, shown by the trace on failure, makes any failing data set reproducible.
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
  // Gaussian log-likelihood with the known sigma: −S/2 − n·ln(σ√(2π)); AIC, AICc and BIC differ
  // from −2·logL by exact terms, so logL's tolerance serves them all.
  const double logL = -0.5 * s - n * std::log(testing::kBindingSigma * std::sqrt(2.0 * std::numbers::pi));
  EXPECT_NEAR(info["log_likelihood"].number, logL, 1e-4 * std::fabs(logL));
  EXPECT_NEAR(info["aic"].number, 2 * k - 2 * logL, 1e-4 * std::fabs(logL));
  // With n = 24 and k = 4 the small-sample term is 2·4·5/(24−4−1) = 40/19 ≈ 2.105.
  EXPECT_NEAR(info["aicc"].number, 2 * k - 2 * logL + 2 * k * (k + 1) / (n - k - 1), 1e-4 * std::fabs(logL));
  EXPECT_NEAR(info["bic"].number, k * std::log(n) - 2 * logL, 1e-4 * std::fabs(logL));
}

struct ComparisonCase {
  const char* name;
  // The data's model, not the fitted one: NaN makes the data file describe a single site.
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
  // A lower AICc for the two-complex fit must match the case's expected preference.
  EXPECT_EQ(b["aicc"].number < a["aicc"].number, c.twoSitesPreferred) << table;
  const std::string verdict = c.twoSitesPreferred ? "the extra parameters are supported at 95 %"
                                                  : "the extra parameters are not supported at 95 %";
  // The nested F test of fit 1 within fit 2 must appear, with the verdict that matches how the
  // data were made.
  EXPECT_NE(table.find("1 in 2: F = "), std::string::npos) << table;
  EXPECT_NE(table.find(verdict), std::string::npos) << table;
}

INSTANTIATE_TEST_SUITE_P(SimulatedBinding, Comparison,
                         ::testing::Values(ComparisonCase{"TwoSiteData", 12.0, true},
                                           ComparisonCase{"OneSiteData", std::nan(""), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Comparison, RefusesFitsOfDifferentData) {
  TempDir dir;
  // Seeds 1 and 2 give different data under the same file name, which the comparison must detect.
  const auto one = fit(dir, "one", 1, dataFile(12.0, 1)), two = fit(dir, "two", 2, dataFile(12.0, 2));
  int code = 0;
  const std::string message = compareOutput({one.string(), two.string()}, code);
  EXPECT_EQ(code, 2);
  EXPECT_NE(message.find("the fits are not of the same data: the data file binding.dat of experiment 1 differs"),
            std::string::npos)
      << message;
  // A single summary and a folder without one are both refused with their own messages.
  EXPECT_NE(compareOutput({one.string()}, code).find("name two or more"), std::string::npos);
  EXPECT_NE(compareOutput({one.string(), (dir.path() / "none").string()}, code).find("cannot read the fit summary"),
            std::string::npos);
}

}  // namespace
}  // namespace talvor
