// The search for better minima on a two-site titration simulated in the test (energies 7 and
// 12, signals 1.5 and 2.0): from start signals equal to the free protein's the fit runs off
// into a degenerate minimum, and --multistart must find the true one and put it in the result
// files, keeping the fit from the start values in the summary.

#include "kernel/run/multistart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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

// "Final chisquare =" of the result file.
double resultChiSquare(const std::filesystem::path& folder) {
  // Parsing starts 17 characters past the marker, which is its length; std::stod skips the blanks.
  // No marker gives NaN, which fails every later comparison.
  const std::string text = readText(folder / "t.res");
  const size_t at = text.find("Final chisquare =");
  return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + 17));
}

// Like the one-site builder, but the answer file carries the given start values and the data use
// energies 7 and 12 with data seed 11. The fixed seed lets fits in separate folders be compared.
std::filesystem::path twoSiteProject(const TempDir& dir, const std::string& name, const testing::BindingStart& start) {
  const std::filesystem::path folder = dir.path() / name;
  std::filesystem::create_directory(folder);
  dir.write(name + "/modelm.ans", testing::bindingModelFile(2));
  dir.write(name + "/t.ans", testing::bindingAnswerFile(2, start));
  dir.write(name + "/binding.dat", testing::bindingDataFile(7.0, 12.0, 11));
  std::filesystem::copy_file(std::filesystem::path(TALVOR_SOURCE_DIR) / "examples/settings/nosim.tbl",
                             folder / "global.tbl");
  return folder;
}

// A start count of 0 gives the plain fit used as the baseline; the console is returned so tests
// can check its messages.
RecordingConsole run(const std::filesystem::path& folder, int starts) {
  RunRequest request;
  request.folder = folder.string();
  request.multistart = {starts, 3};
  RecordingConsole console;
  RunSequence(console, request);
  EXPECT_TRUE(console.saw("Return from global KERNEL")) << folder;
  return console;
}

TEST(Multistart, FindsTheLowerMinimumAndPutsItInTheResultFiles) {
  TempDir dir;
  const testing::BindingStart poor{7.0, 12.0, 1.0, 1.0};
  const auto plain = twoSiteProject(dir, "plain fit", poor);
  run(plain, 0);
  const double plainChiSquare = resultChiSquare(plain);

  const auto searched = twoSiteProject(dir, "with search", poor);
  const RecordingConsole console = run(searched, 32);
  EXPECT_TRUE(console.saw("A lower minimum exists: chisquare"));
  const JsonValue json = summaryOf(searched);
  const JsonValue& search = json["multistart"];
  ASSERT_TRUE(search["better_minimum_found"].boolean);
  // The summary keeps the fit from the user's start, whose chi-square must match the plain run's
  // within a few float steps.
  EXPECT_FLOAT_EQ(search["user_start"]["chisquare"].number, plainChiSquare);
  // The test takes the first listed minimum as the lowest.
  const double best = search["minima"].items.at(0)["chisquare"].number;
  // The data's noise is the sigma of the data file: a true minimum has a chi-square near 1.
  EXPECT_LT(best, 3.0);
  // A plain chi-square over three times the best proves the start really led into a worse minimum,
  // leaving the search something to find.
  EXPECT_GT(plainChiSquare, 3.0 * best);
  EXPECT_NEAR(resultChiSquare(searched), best, 1e-5 * best);
  EXPECT_NEAR(json["chisquare"].number, best, 1e-6 * best);
  // The summary's values are the lower minimum's, each near the truth the data were made with.
  const double truth[] = {7.0, 12.0, 1.5, 2.0};
  // Parameters come in the truth array's order, two energies then two signals; each may miss by
  // four standard errors.
  for (int j = 0; j < 4; ++j) {
    const JsonValue& p = json["parameters"].items.at(static_cast<size_t>(j));
    EXPECT_NEAR(p["value"].number, truth[j], 4.0 * p["standard_error"].number) << p["descriptor"].text;
  }
}

// With starts near the truth, 16 searched starts find nothing lower, and the result's chi-square
// and first value must equal the plain fit's exactly, not within a tolerance.
TEST(Multistart, LeavesAFitAtTheLowestMinimumAsItIs) {
  TempDir dir;
  const testing::BindingStart good{7.2, 12.2, 1.5, 2.0};
  const auto plain = twoSiteProject(dir, "plain", good), searched = twoSiteProject(dir, "searched", good);
  run(plain, 0);
  const RecordingConsole console = run(searched, 16);
  EXPECT_TRUE(console.saw("No lower minimum than the fit from the start values was found."));
  const JsonValue json = summaryOf(searched);
  EXPECT_FALSE(json["multistart"]["better_minimum_found"].boolean);
  EXPECT_EQ(resultChiSquare(searched), resultChiSquare(plain));
  EXPECT_EQ(json["parameters"].items.at(0)["value"].number, summaryOf(plain)["parameters"].items.at(0)["value"].number);
}

// Coordinates map to u in [0, 1] and a bin out of 32; 32 distinct bins per dimension means each
// stratum holds one start. In the first range 7.0 gives u = 0.5 and bin 16. The same seed must
// give the same points, another seed others.
TEST(Multistart, LatinHypercubePutsOneStartInEveryStratumOfEveryRange) {
  const std::vector<std::pair<float, float>> ranges{{3.5f, 10.5f}, {0.0f, 2.0f}, {-4.0f, 0.0f}};
  const int count = 32;
  const auto points = latinHypercube(ranges, count, 7);
  ASSERT_EQ(points.size(), static_cast<size_t>(count));
  for (size_t d = 0; d < ranges.size(); ++d) {
    std::set<int> strata;
    for (const auto& p : points) {
      const double u = (p[d] - ranges[d].first) / (ranges[d].second - ranges[d].first);
      ASSERT_GE(u, 0.0);
      ASSERT_LE(u, 1.0);
      // The min keeps u = 1.0, which would give bin 32, in the last stratum.
      strata.insert(std::min(count - 1, static_cast<int>(u * count)));
    }
    EXPECT_EQ(strata.size(), static_cast<size_t>(count)) << "dimension " << d;
  }
  EXPECT_EQ(points, latinHypercube(ranges, count, 7));
  EXPECT_NE(points, latinHypercube(ranges, count, 8));
}

// For deltaG and xsiteG the range runs from half to one and a half times the value; for Xval from
// 0 to twice a positive value, from twice a negative value to 0, and from -1 to 1 at zero.
TEST(Multistart, StartRangesAndTheSameMinimum) {
  EXPECT_EQ(startRange("modelm.ans deltaG", 8.0f), std::make_pair(4.0f, 12.0f));
  EXPECT_EQ(startRange("modelm.ans xsiteG", -2.0f), std::make_pair(-3.0f, -1.0f));
  EXPECT_EQ(startRange("modelm.ans Xval", 1.5f), std::make_pair(0.0f, 3.0f));
  EXPECT_EQ(startRange("modelm.ans Xval", -0.5f), std::make_pair(-1.0f, 0.0f));
  EXPECT_EQ(startRange("modelm.ans Xval", 0.0f), std::make_pair(-1.0f, 1.0f));

  // From these cases: chi-squares 5e-5 apart match but 2e-4 do not; a parameter 0.09 errors off
  // matches but 0.2 does not; one whose error is NaN is judged relatively, 9e-4 matching and 2e-3
  // not.
  const std::vector<double> errors{0.1, std::nan("")};
  EXPECT_TRUE(sameMinimum(1.0f, {7.0f, 100.0f}, 1.00005f, {7.009f, 100.09f}, errors));
  EXPECT_FALSE(sameMinimum(1.0f, {7.0f, 100.0f}, 1.0002f, {7.0f, 100.0f}, errors));  // chi-squares apart
  EXPECT_FALSE(sameMinimum(1.0f, {7.0f, 100.0f}, 1.0f, {7.02f, 100.0f}, errors));    // 0.2 errors apart
  EXPECT_FALSE(sameMinimum(1.0f, {7.0f, 100.0f}, 1.0f, {7.0f, 100.2f}, errors));     // 2e-3 relative
}

}  // namespace
}  // namespace talvor
