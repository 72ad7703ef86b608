// Monte Carlo intervals on a 1:1 binding titration simulated in the test with a known sigma:
// the parametric intervals of a nearly linear problem must match the standard errors of the
// linearised fit, and a seed must give the same samples on any number of threads.

#include "kernel/run/monte_carlo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/analysis_options.h"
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

// A one-site project in dir/name: 40 points of energy 7.0 with noise from `seed`.
std::filesystem::path oneSiteProject(const TempDir& dir, const std::string& name, unsigned seed) {
  // The folder is made before the project files are written into it; global.tbl is copied from the
  // source tree given by the build's TALVOR_SOURCE_DIR macro.
  const std::filesystem::path folder = dir.path() / name;
  std::filesystem::create_directory(folder);
  dir.write(name + "/modelm.ans", testing::bindingModelFile(1));
  dir.write(name + "/t.ans", testing::bindingAnswerFile(1));
  // The second-energy slot, 12.0 in the two-site tests, is NaN to match the one-site model; a
  // given seed always yields the same simulated data.
  dir.write(name + "/binding.dat", testing::bindingDataFile(7.0, std::nan(""), seed, 40));
  std::filesystem::copy_file(std::filesystem::path(TALVOR_SOURCE_DIR) / "examples/settings/nosim.tbl",
                             folder / "global.tbl");
  return folder;
}

// TALVOR_THREADS is overwritten for the run and removed after it, so later runs start without it;
// each failed check prints the folder.
void run(const std::filesystem::path& folder, const MonteCarloRequest& monteCarlo, const char* threads) {
  ::setenv("TALVOR_THREADS", threads, 1);
  RunRequest request;
  request.folder = folder.string();
  request.monteCarlo = monteCarlo;
  RecordingConsole console;
  RunSequence(console, request);
  ::unsetenv("TALVOR_THREADS");
  EXPECT_TRUE(console.saw("Return from global KERNEL")) << folder;
  EXPECT_TRUE(console.saw("Monte Carlo intervals (")) << folder;
}

TEST(MonteCarlo, ParametricIntervalOfTheEnergyMatchesItsUnscaledStandardError) {
  const unsigned seed = 4242;
  SCOPED_TRACE(::testing::Message() << "data seed " << seed);
  TempDir dir;
  const auto folder = oneSiteProject(dir, "one site", seed);
  // Sample count, seed and method, run on two threads.
  run(folder, {1000, 17, MonteCarloMethod::kParametric}, "2");
  const JsonValue json = summaryOf(folder);
  const JsonValue& mc = json["monte_carlo"];
  EXPECT_EQ(mc["method"].text, "parametric");
  EXPECT_EQ(mc["samples"].number, 1000);
  EXPECT_EQ(mc["failed"].number, 0);
  // Both lists are read by position, so the assert on "logic" stops the test unless item 0 of each
  // is the same parameter.
  const JsonValue& energy = json["parameters"].items.at(0);
  ASSERT_EQ(energy["kind"].text, "deltaG");
  const double value = energy["value"].number, error = energy["standard_error"].number;
  const JsonValue& interval = mc["parameters"].items.at(0);
  ASSERT_EQ(interval["logic"].number, energy["logic"].number);
  const double half = 0.5 * (interval["upper_68"].number - interval["lower_68"].number);
  EXPECT_NEAR(half, error, 0.1 * error);
  EXPECT_NEAR(interval["median"].number, value, 0.2 * error);
  // The 95 % interval of a nearly normal spread is about 1.96 standard errors each side.
  EXPECT_NEAR(0.5 * (interval["upper_95"].number - interval["lower_95"].number), 1.96 * error, 0.2 * error);
}

// Per method, "one" and "two" differ only in thread count and "other" only in the sampling seed,
// all on data seed 5.
TEST(MonteCarlo, SameSeedGivesTheSameSamplesOnOneAndTwoThreads) {
  TempDir dir;
  for (const MonteCarloMethod method : {MonteCarloMethod::kParametric, MonteCarloMethod::kResiduals}) {
    SCOPED_TRACE(monteCarloMethodName(method));
    // Method names in the folder names keep the two loop passes apart in one temporary directory.
    const auto one = oneSiteProject(dir, std::string("one ") + monteCarloMethodName(method), 5);
    const auto two = oneSiteProject(dir, std::string("two ") + monteCarloMethodName(method), 5);
    const auto other = oneSiteProject(dir, std::string("other ") + monteCarloMethodName(method), 5);
    run(one, {60, 3, method}, "1");
    run(two, {60, 3, method}, "2");
    run(other, {60, 4, method}, "2");
    const std::string samples = readText(one / "t.mc");
    EXPECT_EQ(samples.substr(0, samples.find('\n')), "# sample at_minimum chisquare 1 2");
    EXPECT_EQ(samples, readText(two / "t.mc"));
    // A different file for another seed shows that the equal files come from the seed, not from
    // output that ignores it.
    EXPECT_NE(samples, readText(other / "t.mc"));
    EXPECT_EQ(readText(one / "t.json"), readText(two / "t.json"));
  }
}

// The position is p times (n − 1), interpolated between neighbours: 0.5 falls exactly on index 2
// and 1.0 on the last value; no data gives NaN.
TEST(MonteCarlo, PercentilesInterpolateBetweenOrderStatistics) {
  const std::vector<double> sorted{1.0, 2.0, 4.0, 8.0, 16.0};
  EXPECT_DOUBLE_EQ(percentile(sorted, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(percentile(sorted, 0.5), 4.0);
  EXPECT_DOUBLE_EQ(percentile(sorted, 0.625), 6.0);  // position 2.5, between 4 and 8
  EXPECT_DOUBLE_EQ(percentile(sorted, 1.0), 16.0);
  EXPECT_TRUE(std::isnan(percentile({}, 0.5)));
}

struct OptionCase {
  const char* name;
  std::vector<std::string_view> arguments;
  const char* error;  // empty: accepted
};

class AnalysisOptions : public ::testing::TestWithParam<OptionCase> {};

// The return must be true exactly when no error is expected, and accepted lines must also leave
// the message empty.
TEST_P(AnalysisOptions, AcceptOrNameTheFault) {
  const OptionCase& c = GetParam();
  RunRequest request;
  std::string error;
  EXPECT_EQ(parseAnalysisOptions(c.arguments, request, error), std::string(c.error).empty()) << error;
  EXPECT_EQ(error, c.error);
}

// A negative seed is accepted, both searches combine, and --method is refused without
// --monte-carlo even beside --multistart.
INSTANTIATE_TEST_SUITE_P(
    Console, AnalysisOptions,
    ::testing::Values(
        OptionCase{"MonteCarlo", {"--monte-carlo", "200", "--seed", "-5", "--method", "residuals"}, ""},
        OptionCase{"Both", {"--multistart", "32", "--monte-carlo", "10"}, ""},
        OptionCase{"BadCount", {"--monte-carlo", "0"}, "--monte-carlo needs a count from 1 to 259200, not \"0\""},
        OptionCase{"BadMethod",
                   {"--monte-carlo", "5", "--method", "jackknife"},
                   "--method must be parametric or residuals, not \"jackknife\""},
        OptionCase{"MissingValue", {"--multistart"}, "option --multistart needs a value"},
        OptionCase{
            "MethodWithoutSamples", {"--multistart", "4", "--method", "parametric"}, "--method needs --monte-carlo"},
        OptionCase{"Unknown", {"--monte-carlo", "5", "--bootstrap", "5"}, "unknown argument \"--bootstrap\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvor
