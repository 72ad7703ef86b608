// The limits of a scan that did not go to plan: a refit that failed is left out of the crossings
// and named, and a stopped scan gives limits only for the parameters it finished.

#include "kernel/run/confidence_limits.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kernel/run/fit_summary.h"
#include "support/recording_console.h"

namespace talvor {
namespace {

using testing::RecordingConsole;

double parabola(double v) { return 1.0 + (v - 2.0) * (v - 2.0); }

TEST(ConfidenceLimits, FailedRefitsAreLeftOutAndAStoppedScanGivesOnlyFinishedParameters) {
  // Parameter 3 finished, its refit at 2.5 failed; parameter 5 cut short by the stop.
  ScanProfiles profiles;
  std::vector<ProfilePoint> kept;
  for (int k = 0; k <= 8; ++k) {
    const double v = 0.5 * k;
    if (v == 2.5) {
      profiles.recordFailure(1, 3, static_cast<float>(v));
      continue;
    }
    profiles.record(1, 3, v, parabola(v));
    kept.push_back({v, parabola(v)});
  }
  profiles.complete(1);
  profiles.record(2, 5, 0.0, 9.0);
  profiles.record(2, 5, 1.0, 4.0);
  EXPECT_EQ(profiles.failureCount(), 1);

  FitSummary summary;
  RecordingConsole console;
  std::string lim;
  const float x67 = 1.25f, x98 = 2.0f;
  reportConfidenceLimits(profiles, x67, x98, true, summary, console, lim);

  // The crossings are those of the profile without the failed point.
  ASSERT_EQ(summary.limits.size(), 2u);
  const float levels[] = {x67, x98};
  for (size_t k = 0; k < 2; ++k) {
    const ProfileLimits expected = profileLimits(kept, levels[k]);
    EXPECT_EQ(summary.limits[k].logic, 3);
    EXPECT_EQ(summary.limits[k].limits.lower.value, expected.lower.value);
    EXPECT_EQ(summary.limits[k].limits.upper.value, expected.upper.value);
  }
  std::vector<std::string> lines;
  std::istringstream in(lim);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The two specified levels, the standard levels this summary supports (sigma known only: it
  // gives no degrees of freedom for an estimate), then the stop.
  ASSERT_EQ(lines.size(), 5u) << lim;
  EXPECT_EQ(lines[0].rfind("3 0.67 ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("3 0.9772 ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("3 0.6827 ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("3 0.95 ", 0), 0u);
  EXPECT_EQ(lines[4], "stopped");

  ASSERT_EQ(console.errors.size(), 1u);
  EXPECT_EQ(console.errors[0],
            " Refits failed in the scan of parameter  3:  1 grid values left out of the limits: 2.500000");
  const std::string json = renderFitSummary(summary);
  EXPECT_NE(json.find("\n  \"scan_stopped\": true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"scan_failed_points\": [\n    {\n      \"logic\": 3,\n      \"values\": [2.5]\n    }\n  ]"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace talvor
